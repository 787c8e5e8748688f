# Read by cpack once per generator. A system package lives under /usr and is
# no bundle: the archive's prefix and marker stay out of it.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
    set(CPACK_STRIP_FILES ON)
endif()
