# The release archive: `cpack -G TGZ` in the build folder writes
# presenter-<version>-linux-<arch>.tar.gz holding one folder, Presenter/,
# which is an install prefix of its own plus the bundle marker. Unpacked into
# ~/Applications it runs as it is and can update itself; a plain
# `cmake --install` never carries the marker, so it is never replaced.
set(CPACK_PACKAGE_NAME presenter)
set(CPACK_PACKAGE_VENDOR "Presenter")
# The running version, build number included, as the Debian package names it.
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}.${PRESENTER_BUILD_NUMBER}")
set(CPACK_PACKAGE_FILE_NAME "presenter-${CPACK_PACKAGE_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX "/Presenter")
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PRESENTER_BUNDLE_MARKER "presenter.bundle")
set(CPACK_PRESENTER_RUNNING_VERSION "${CPACK_PACKAGE_VERSION}")
# Runs on the staged tree, after the install and before it is packed; it
# leaves every package but the archive alone.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/release-marker.cmake")
