# What `cmake --install` puts where (see Layout.cmake), the CMake package and
# the pkg-config file a host finds us by, and the uninstall target.
include(CMakePackageConfigHelpers)

install(TARGETS _VarnelNetDB LIBRARY DESTINATION ${VARNEL_PLUGIN_INSTALL_DIR})
install(DIRECTORY include/VarnelNetDB include/VarnelHost DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES README.md docs/file-format.md cmake/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# find_package(VarnelNetDB CONFIG): the target VarnelNetDB::Host and the
# plug-in's path, both relative to the config file's own folder.
install(EXPORT VarnelNetDBTargets NAMESPACE VarnelNetDB:: DESTINATION ${VARNEL_CMAKE_INSTALL_DIR})
configure_package_config_file(cmake/VarnelNetDBConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/VarnelNetDBConfig.cmake
  INSTALL_DESTINATION ${VARNEL_CMAKE_INSTALL_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR VARNEL_PLUGIN_INSTALL_PATH)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VarnelNetDBConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VarnelNetDBConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/VarnelNetDBConfigVersion.cmake
  DESTINATION ${VARNEL_CMAKE_INSTALL_DIR})

# pkg-config: the prefix is found from the .pc file's own folder.
configure_file(cmake/VarnelNetDB.pc.in ${CMAKE_CURRENT_BINARY_DIR}/VarnelNetDB.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VarnelNetDB.pc DESTINATION ${VARNEL_PKGCONFIG_INSTALL_DIR})

# `cmake --build BUILD --target uninstall` removes what the last
# `cmake --install BUILD` wrote (its install_manifest.txt), and the folders
# that are ours alone once they are empty.
set(VARNEL_OWN_FOLDERS
  ${CMAKE_INSTALL_INCLUDEDIR}/VarnelNetDB ${CMAKE_INSTALL_INCLUDEDIR}/VarnelHost
  ${VARNEL_PLUGIN_INSTALL_DIR} ${VARNEL_CMAKE_INSTALL_DIR} ${CMAKE_INSTALL_DOCDIR} ${VARNEL_PYTHON_OWN_FOLDERS})
configure_file(cmake/Uninstall.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/Uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/Uninstall.cmake
  COMMENT "Removing the files listed in install_manifest.txt")
