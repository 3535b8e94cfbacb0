# What `cmake --install` puts where (see Layout.cmake), the CMake package and
# the pkg-config file a host finds us by, and the uninstall target.
include(CMakePackageConfigHelpers)

# Each file belongs to one component, and each component is one Debian
# package (Package.cmake): host (the host library and the plug-in), dev
# (headers, pkg-config, CMake package), tool (netdb, its man page, completion
# and the documents).
install(TARGETS _VarnelNetDB LIBRARY DESTINATION ${VARNEL_PLUGIN_INSTALL_DIR} COMPONENT host)
install(DIRECTORY include/VarnelNetDB include/VarnelHost DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(FILES README.md docs/file-format.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tool)

# find_package(VarnelNetDB CONFIG): the target VarnelNetDB::Host and the
# plug-in's path, both relative to the config file's own folder.
install(EXPORT VarnelNetDBTargets NAMESPACE VarnelNetDB:: DESTINATION ${VARNEL_CMAKE_INSTALL_DIR} COMPONENT dev)
configure_package_config_file(cmake/VarnelNetDBConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/VarnelNetDBConfig.cmake
  INSTALL_DESTINATION ${VARNEL_CMAKE_INSTALL_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR VARNEL_PLUGIN_INSTALL_PATH)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VarnelNetDBConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VarnelNetDBConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/VarnelNetDBConfigVersion.cmake
  DESTINATION ${VARNEL_CMAKE_INSTALL_DIR} COMPONENT dev)

# pkg-config: a plain install finds its prefix from the .pc file's own
# folder, so that the tree can be moved; a staged install (DESTDIR, as cpack
# and distribution packaging do) names its final prefix, so that the paths a
# host is given hold no "../..".
configure_file(cmake/VarnelNetDB.pc.in ${CMAKE_CURRENT_BINARY_DIR}/VarnelNetDB.pc @ONLY)
set(VARNEL_PC_BUILT ${CMAKE_CURRENT_BINARY_DIR}/VarnelNetDB.pc)
set(VARNEL_PC_STAGED ${CMAKE_CURRENT_BINARY_DIR}/staged/VarnelNetDB.pc)
install(CODE "
  set(pc \"${VARNEL_PC_BUILT}\")
  if(NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
    file(READ \"\${pc}\" text)
    string(REGEX REPLACE \"^prefix=[^\n]*\" \"prefix=\${CMAKE_INSTALL_PREFIX}\" text \"\${text}\")
    file(WRITE \"${VARNEL_PC_STAGED}\" \"\${text}\")
    set(pc \"${VARNEL_PC_STAGED}\")
  endif()
  file(INSTALL \"\${pc}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${VARNEL_PKGCONFIG_INSTALL_DIR}\")
" COMPONENT dev)

# `cmake --build BUILD --target uninstall` removes what the last
# `cmake --install BUILD` wrote (its install_manifest.txt), and the folders
# that are ours alone once they are empty.
set(VARNEL_OWN_FOLDERS
  ${CMAKE_INSTALL_INCLUDEDIR}/VarnelNetDB ${CMAKE_INSTALL_INCLUDEDIR}/VarnelHost
  ${VARNEL_PLUGIN_INSTALL_DIR} ${VARNEL_CMAKE_INSTALL_DIR} ${CMAKE_INSTALL_DOCDIR} ${VARNEL_PACKAGE_DOCDIRS}
  ${VARNEL_PYTHON_OWN_FOLDERS})
configure_file(cmake/Uninstall.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/Uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/Uninstall.cmake
  COMMENT "Removing the files listed in install_manifest.txt")
