# The release archive: proxscreen-VERSION-win64.zip from the Windows build
# (`cpack` in its build folder), with the program, the README and the
# licence side by side at the top of one folder.
if(WIN32)
  set(PROXSCREEN_BIN_DIR .)
  set(CPACK_PACKAGE_FILE_NAME proxscreen-${PROJECT_VERSION}-win64)
else()
  set(PROXSCREEN_BIN_DIR bin)
  set(CPACK_PACKAGE_FILE_NAME proxscreen-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
endif()
install(TARGETS proxscreen RUNTIME DESTINATION ${PROXSCREEN_BIN_DIR})
install(FILES README.md DESTINATION ${PROXSCREEN_BIN_DIR})
# Packed as soon as it is in the source tree.
install(FILES LICENSE DESTINATION ${PROXSCREEN_BIN_DIR} OPTIONAL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME proxscreen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
