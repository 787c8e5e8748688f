# Writes the bundle marker into the staged release tree (CPack pre-build
# script): only the release archive carries it.
if(NOT CPACK_GENERATOR STREQUAL "TGZ")
    return()
endif()
set(bundle "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${bundle}/bin/presenter")
    message(FATAL_ERROR "no staged application at ${bundle}")
endif()
file(WRITE "${bundle}/${CPACK_PRESENTER_BUNDLE_MARKER}" "Presenter ${CPACK_PRESENTER_RUNNING_VERSION}\n")
