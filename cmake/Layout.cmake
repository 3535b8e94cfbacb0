# Where things are installed, relative to the prefix (GNUInstallDirs), and the
# relative paths between those folders that the binaries use at run time, so
# that an installed tree still works after it is copied or unpacked elsewhere.

# The Debian package's name, and the private folders named after it.
string(TOLOWER "${PROJECT_NAME}" VARNEL_PACKAGE_NAME)

# Libraries go to the multiarch folder wherever the platform has one (Debian:
# lib/x86_64-linux-gnu), whatever the prefix; GNUInstallDirs alone does so
# only for the prefix /usr.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (LIBDIR)")
endif()
# Debian keeps a package's documents, its copyright file among them, in
# share/doc/<package>.
if(NOT DEFINED CACHE{CMAKE_INSTALL_DOCDIR})
  set(CMAKE_INSTALL_DOCDIR "share/doc/${VARNEL_PACKAGE_NAME}" CACHE PATH "Documentation root (DOCDIR)")
endif()
include(GNUInstallDirs)

# The plug-in is for dlopen, not for the linker: a folder of its own.
set(VARNEL_PLUGIN_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/${VARNEL_PACKAGE_NAME}")
set(VARNEL_PLUGIN_FILE_NAME "_VarnelNetDB.so")
set(VARNEL_PLUGIN_INSTALL_PATH "${VARNEL_PLUGIN_INSTALL_DIR}/${VARNEL_PLUGIN_FILE_NAME}")
set(VARNEL_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/${PROJECT_NAME}")
set(VARNEL_PKGCONFIG_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
set(VARNEL_BASH_COMPLETION_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")

foreach(dir IN ITEMS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(WARNING "${dir} is absolute (${${dir}}): the installed tree cannot be moved")
  endif()
endforeach()

# Relative paths between installed folders (computed in a made-up prefix).
function(varnel_relative_path out from to)
  file(RELATIVE_PATH rel "/prefix/${from}" "/prefix/${to}")
  string(REGEX REPLACE "/$" "" rel "${rel}")
  if(rel STREQUAL "")
    set(rel ".")
  endif()
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()
varnel_relative_path(VARNEL_PLUGIN_TO_LIBDIR "${VARNEL_PLUGIN_INSTALL_DIR}" "${CMAKE_INSTALL_LIBDIR}")
varnel_relative_path(VARNEL_BINDIR_TO_LIBDIR "${CMAKE_INSTALL_BINDIR}" "${CMAKE_INSTALL_LIBDIR}")
varnel_relative_path(VARNEL_BINDIR_TO_PLUGIN "${CMAKE_INSTALL_BINDIR}" "${VARNEL_PLUGIN_INSTALL_PATH}")
varnel_relative_path(VARNEL_PKGCONFIG_TO_PREFIX "${VARNEL_PKGCONFIG_INSTALL_DIR}" "")
