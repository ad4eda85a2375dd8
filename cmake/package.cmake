# The release archive: proxscreen-VERSION-win64.zip from the Windows build
# (`cpack` in its build folder), with the program, the web page (built apart,
# PROXSCREEN_WEB_PAGE), the README and the licence side by side at the top of
# one folder.
# Elsewhere the archive holds what `cmake --install` puts in place, and
# `cpack -G DEB` packs the same files into proxscreen_VERSION_ARCH.deb under
# /usr, its dependencies read off the libraries the program links
# (dpkg-shlibdeps).
if(WIN32)
  set(CPACK_PACKAGE_FILE_NAME proxscreen-${PROJECT_VERSION}-win64)
  install(TARGETS proxscreen RUNTIME DESTINATION .)
  install(FILES README.md LICENSE ${PROXSCREEN_WEB_PAGE} DESTINATION .)
else()
  set(CPACK_PACKAGE_FILE_NAME proxscreen-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME proxscreen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The proxscreen developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen the locations of a multi-year, multi-location trial")
set(CPACK_PACKAGE_DESCRIPTION [=[proxscreen reads a plant-breeding trial condensed into cumulative proximity
matrices between locations, one block per year, screens out the locations
without comparisons and those that leave empty cells, and writes the screened
matrices at full size and reduced to the retained locations, with CSV tables
and an HTML report on request. proxscreen prepare turns a long table of trial
results into such a job. The web page and the examples are in
/usr/share/proxscreen.]=])
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without dpkg-shlibdeps CPack would make a package that declares no
# dependencies at all; this refuses to.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_deb_check.cmake)
include(CPack)
