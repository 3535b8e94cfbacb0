# The Debian packages: `cpack -G DEB` in the build folder makes one
# <name>_<version>_<arch>.deb per install component (Install.cmake):
#   host  libvarnelhost1       the host library (shlibs, ldconfig trigger) and
#                              the plug-in in its private folder
#   dev   libvarnelnetdb-dev   headers, pkg-config file, CMake package
#   tool  varnelnetdb          netdb, its man page and completion, the documents
# Another package is one more install component and one varnel_deb_package
# call below.
set(VARNEL_DEB_MAINTAINER "VarnelNetDB developers <maintainers@varnelnetdb.invalid>"
  CACHE STRING "The Debian packages' Maintainer field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${VARNEL_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# Left at CPack's default, which CPackDeb does not put before each package's
# own description (whose first line is that package's synopsis).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VARNEL_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the binaries' own needs (dpkg-shlibdeps), and between our
# packages the same version exactly.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The shlibs file of every library with a soname (the host library's only).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_COMPONENTS_ALL "")
set(VARNEL_PACKAGE_DOCDIRS "")

# A native package's changelog, share/doc/<package>/changelog.gz, dated by
# SOURCE_DATE_EPOCH when set (reproducible builds).
string(TIMESTAMP VARNEL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
find_program(VARNEL_GZIP gzip)
# Not named "changelog": Ninja would take the target for a file of that name
# in the build folder and find a cycle.
add_custom_target(debian_changelog ALL)

# varnel_deb_package(COMPONENT NAME SECTION SUMMARY DESCRIPTION
#                    [DEPENDS component...] [RECOMMENDS text] [CONTROL_EXTRA file...])
# One package from one install component, with its own copyright and
# changelog in share/doc/NAME, and its lintian overrides when
# cmake/lintian/NAME holds some. DEPENDS names our other components (exact
# version).
function(varnel_deb_package component name section summary description)
  cmake_parse_arguments(PARSE_ARGV 5 arg "" "RECOMMENDS" "DEPENDS;CONTROL_EXTRA")
  string(TOUPPER "${component}" upper)
  set(CPACK_COMPONENTS_ALL ${CPACK_COMPONENTS_ALL} ${component} PARENT_SCOPE)
  set(VARNEL_PACKAGE_DOCDIRS ${VARNEL_PACKAGE_DOCDIRS} "${CMAKE_INSTALL_DATADIR}/doc/${name}" PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME "${name}" PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_FILE_NAME DEB-DEFAULT PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION "${section}" PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${summary}\n${VARNEL_DEB_ABOUT}\n\n${description}" PARENT_SCOPE)
  set(CPACK_COMPONENT_${upper}_DEPENDS ${arg_DEPENDS} PARENT_SCOPE)
  if(arg_RECOMMENDS)
    set(CPACK_DEBIAN_${upper}_PACKAGE_RECOMMENDS "${arg_RECOMMENDS}" PARENT_SCOPE)
  endif()
  if(arg_CONTROL_EXTRA)
    set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA "${arg_CONTROL_EXTRA}" PARENT_SCOPE)
  endif()
  set(VARNEL_PACKAGE_NAME "${name}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.Debian.in ${CMAKE_CURRENT_BINARY_DIR}/${name}/changelog @ONLY)
  set(doc "${CMAKE_INSTALL_DATADIR}/doc/${name}")
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright DESTINATION ${doc} COMPONENT ${component})
  if(EXISTS ${PROJECT_SOURCE_DIR}/cmake/lintian/${name})
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian/${name} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
      COMPONENT ${component})
  endif()
  if(VARNEL_GZIP)
    set(log ${CMAKE_CURRENT_BINARY_DIR}/${name}/changelog)
    add_custom_command(OUTPUT ${log}.gz
      COMMAND ${VARNEL_GZIP} -9nc ${log} > ${log}.gz
      DEPENDS ${log})
    add_custom_target(changelog-${name} DEPENDS ${log}.gz)
    add_dependencies(debian_changelog changelog-${name})
    install(FILES ${log}.gz DESTINATION ${doc} COMPONENT ${component})
  endif()
endfunction()

set(VARNEL_DEB_ABOUT [=[
The library keeps the network configuration of a programmable-controller
engineering project (stations, network units, drives, files, connection
settings, the host station and the identifier counters) in one SQLite file,
NetworkInformation.mdb, and answers topology questions about its CC-Link and
Zenring networks.]=])

get_target_property(VARNEL_HOST_SOVERSION VarnelHost SOVERSION)
varnel_deb_package(host libvarnelhost${VARNEL_HOST_SOVERSION} libs
  "host library and plug-in of the VarnelNetDB share database"
  "This package holds the host library that hosts link and the plug-in\n(_VarnelNetDB.so, in a private folder) that they load with dlopen."
  CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/triggers ${PROJECT_SOURCE_DIR}/cmake/postinst
                ${PROJECT_SOURCE_DIR}/cmake/postrm)
varnel_deb_package(dev libvarnelnetdb-dev libdevel
  "development files of the VarnelNetDB share database"
  "This package holds the headers a host compiles against, the pkg-config\nfile and the CMake package VarnelNetDB."
  DEPENDS host)
varnel_deb_package(tool ${VARNEL_PACKAGE_NAME} misc
  "netdb, the shell's way into a VarnelNetDB share database"
  "This package holds netdb, which looks into and changes a share database\nfrom the shell, with its man page and bash completion."
  DEPENDS host
  RECOMMENDS graphviz)

if(COMMAND varnel_python_package)
  varnel_python_package()
endif()

include(CPack)
