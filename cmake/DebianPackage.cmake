# The Debian package: `cpack -G DEB` in the build folder writes
# presenter_<version>_<arch>.deb, installed under /usr. Its Depends come
# mostly from dpkg-shlibdeps; the maintainer scripts make udev apply the receiver's
# rule at once, on install and on removal.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME presenter)
set(CPACK_DEBIAN_PACKAGE_VERSION "${PROJECT_VERSION}.${PRESENTER_BUILD_NUMBER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PRESENTER_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside what dpkg-shlibdeps finds: the share code's logo is cached as TIFF,
# which Qt reads through a plugin no library links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
# The udev rule's uaccess tag needs a logind seat; the help opens in the
# desktop's PDF viewer.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "picom")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion for a wireless presentation clicker")
# cpack puts the summary first and indents each line below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Turns the keys of a wireless presentation clicker (USB receiver 0c45:8206)
into a spotlight, a magnifier and a laser dot drawn over the whole screen,
a black screen with a presentation timer, and free-hand markup. Runs in the
tray of an X11 session or under XWayland.")
set(debian_scripts ${CMAKE_BINARY_DIR}/debian)
foreach(script postinst postrm)
    configure_file(${CMAKE_SOURCE_DIR}/resources/debian/${script} ${debian_scripts}/${script} COPYONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${debian_scripts}/postinst;${debian_scripts}/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
