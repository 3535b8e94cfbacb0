# The Python module (python/) and its Debian package python3-varnelnetdb.
# Built for Debian's default python3 (/usr/bin/python3 where it exists) with
# pybind11; left out, saying why, when either is missing.
option(VARNEL_BUILD_PYTHON "Build the Python module varnelnetdb" ON)
set(VARNEL_PYTHON_COMPONENT python3-varnelnetdb)
if(NOT VARNEL_BUILD_PYTHON)
  return()
endif()
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The interpreter the Python module is built for")
endif()
find_package(Python3 3.7 COMPONENTS Interpreter Development.Module)
set(PYBIND11_FINDPYTHON ON)
find_package(pybind11 2.6 CONFIG QUIET)
if(NOT Python3_FOUND OR NOT pybind11_FOUND)
  message(STATUS "Python module: not built: it needs python3-dev and pybind11-dev")
  set(VARNEL_BUILD_PYTHON OFF)
  return()
endif()
set(VARNEL_PYTHON_SERIES "${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}")
message(STATUS "Python module: for Python ${Python3_VERSION} (${Python3_EXECUTABLE})")

# Where the package goes below the prefix. Debian keeps packaged modules in
# lib/python3/dist-packages (the prefix /usr, so the .deb too); below any
# other prefix (/usr/local) its python3 looks in lib/pythonX.Y/dist-packages.
# The prefix is known only when installing (cpack installs into a staging
# folder ending in /usr), so the folder is chosen then. Both lie at the same
# depth, which the extension's relative paths rely on.
set(VARNEL_PYTHON_INSTALL_DIR "" CACHE PATH
  "Where the package varnelnetdb is installed below the prefix (empty: Debian's dist-packages for the prefix)")
if(VARNEL_PYTHON_INSTALL_DIR STREQUAL "")
  set(VARNEL_PYTHON_INSTALL_LAYOUT "lib/python3/dist-packages")
  set(VARNEL_PYTHON_DESTINATION "lib/\${VARNEL_PYTHON_SITE}/dist-packages")
  install(CODE "
    if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr/?$|/_CPack_Packages/.*/usr$\")
      set(VARNEL_PYTHON_SITE python3)
    else()
      set(VARNEL_PYTHON_SITE python${VARNEL_PYTHON_SERIES})
    endif()" COMPONENT ${VARNEL_PYTHON_COMPONENT})
else()
  set(VARNEL_PYTHON_INSTALL_LAYOUT "${VARNEL_PYTHON_INSTALL_DIR}")
  set(VARNEL_PYTHON_DESTINATION "${VARNEL_PYTHON_INSTALL_DIR}")
endif()

add_subdirectory(python)
# The install test's case for the package (tests/install/python_test.sh).
set(VARNEL_PYTHON_INSTALL_CASE python)
set(VARNEL_PYTHON_INSTALL_TEST install_python)
# Removed by the uninstall target once empty (a suffix of the folder).
set(VARNEL_PYTHON_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/${VARNEL_PYTHON_COMPONENT}")
set(VARNEL_PYTHON_OWN_FOLDERS "dist-packages/varnelnetdb" "${VARNEL_PYTHON_DOC_DIR}")
# The package, made by cmake/Package.cmake through this macro (its copyright
# and changelog as every package's): the module for this interpreter's
# series, over the host library and plug-in of the same version.
math(EXPR varnel_python_next "${Python3_VERSION_MINOR} + 1")
macro(varnel_python_package)
  varnel_deb_package(${VARNEL_PYTHON_COMPONENT} ${VARNEL_PYTHON_COMPONENT} python
    "Python 3 module for the share database of a controller project"
    "import varnelnetdb reaches the share database through the plug-in, as a C++\nhost does: its rows as records, bulk changes, the identifier counters and\nthe topology questions. Type stubs are included."
    DEPENDS host
    CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/python/debian/postinst ${PROJECT_SOURCE_DIR}/python/debian/prerm)
  set(CPACK_DEBIAN_PYTHON3-VARNELNETDB_PACKAGE_ARCHITECTURE "")
  # Its extension links the host library of libvarnelhost1, which
  # dpkg-shlibdeps cannot see while that is not installed: named here.
  set(CPACK_DEBIAN_PYTHON3-VARNELNETDB_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PYTHON3-VARNELNETDB_PACKAGE_DEPENDS
    "python3 (>= ${VARNEL_PYTHON_SERIES}~), python3 (<< ${Python3_VERSION_MAJOR}.${varnel_python_next}), libc6, libstdc++6, libgcc-s1")
endmacro()
