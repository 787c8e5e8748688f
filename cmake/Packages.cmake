# The packages `cpack -G NAME` writes in the build folder from the install
# rules: TGZ the release archive, DEB the Debian package. Each generator gets
# its own settings from package-config.cmake.
set(CPACK_GENERATOR TGZ)
include(cmake/ReleaseArchive.cmake)
include(cmake/DebianPackage.cmake)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_SOURCE_DIR}/cmake/package-config.cmake")
include(CPack)
