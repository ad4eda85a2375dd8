# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE): the Debian
# package declares its run-time dependencies only through dpkg-shlibdeps and
# file, so without them there is no package rather than one that installs
# without zlib.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool dpkg-shlibdeps file)
    find_program(tool_path_${tool} ${tool})
    if(NOT tool_path_${tool})
      message(FATAL_ERROR "cpack -G DEB needs ${tool} to declare the package's dependencies "
                          "(Debian: dpkg-dev file; bash tools/setup tests installs them)")
    endif()
  endforeach()
endif()
