# The Debian package: `cpack -G DEB` in the build folder makes
# <name>_<version>_<arch>.deb from what `cmake --install` puts in /usr.
set(VARNEL_DEB_MAINTAINER "VarnelNetDB developers <maintainers@varnelnetdb.invalid>"
  CACHE STRING "The Debian package's Maintainer field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${VARNEL_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [=[
The library keeps the network configuration of a programmable-controller
engineering project (stations, network units, drives, files, connection
settings, the host station and the identifier counters) in one SQLite file,
NetworkInformation.mdb, and answers topology questions about its CC-Link and
Zenring networks. Hosts load the plug-in with dlopen and build against the
headers and the host library (pkg-config or CMake package VarnelNetDB).
The netdb command looks into and changes a share database from the shell.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VARNEL_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the binaries' own needs (dpkg-shlibdeps); the host library is
# in the package itself, and the package tells others how to depend on it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The host library is in the loader's path: dpkg runs ldconfig once per
# transaction through the trigger.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_SOURCE_DIR}/cmake/triggers")

# A native package's changelog, share/doc/<package>/changelog.gz, dated by
# SOURCE_DATE_EPOCH when set (reproducible builds).
string(TIMESTAMP VARNEL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(cmake/changelog.Debian.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
find_program(VARNEL_GZIP gzip)
if(VARNEL_GZIP)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    COMMAND ${VARNEL_GZIP} -9nc ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog)
  # Not named "changelog": Ninja would take the target for the file of that
  # name in the build folder and find a cycle.
  add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
include(CPack)
