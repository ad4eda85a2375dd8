# The release archive: proxscreen-VERSION-win64.zip from the Windows build
# (`cpack` in its build folder), with the program, the web page (built apart,
# PROXSCREEN_WEB_PAGE), the README and the licence side by side at the top of
# one folder.
# Elsewhere the archive holds what `cmake --install` puts in place.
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
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
