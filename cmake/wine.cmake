# Running the Windows build's programs under Wine: ctest's tests and
# GoogleTest's listing of test names, at build time, go through
# build/wine-run, which gives them a prefix of their own inside the build
# folder and brings Wine up first with nothing attached to its standard
# streams (a Wine service started by a test would inherit that test's pipes
# and hold them open, and the test would never end).
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(PROXSCREEN_WINE NAMES wine wine64 PATHS /usr/lib/wine)
  if(PROXSCREEN_WINE)
    set(PROXSCREEN_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
                   @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
  else()
    message(WARNING "No Wine found: the Windows tests can be built but not run here")
  endif()
endif()
