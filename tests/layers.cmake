# Every include of the program's sources points down the layers: system,
# record, matrices and prepare (a table of trial results into a job), then
# screening and writers, then diagnostics (warnings
# and refusals), then the job proper (workspace, driver, snapshots), then
# sites (what the added outputs tell about the sites), then outputs (the
# added-output interface and the pipeline), then the added outputs (tables,
# report), then the front end (app). Run as:
# cmake -DSRC=<src folder> -P layers.cmake
set(rank_system 0)
set(rank_record 1)
set(rank_prepare 2)
set(rank_matrices 2)
set(rank_screening 3)
set(rank_writers 3)
set(rank_diagnostics 4)
set(rank_job 5)
set(rank_sites 6)
set(rank_outputs 7)
set(rank_tables 8)
set(rank_report 8)
set(rank_app 9)
file(GLOB_RECURSE sources "${SRC}/*.cpp" "${SRC}/*.hpp")
set(faults "")
foreach(source IN LISTS sources)
  file(RELATIVE_PATH rel "${SRC}" "${source}")
  string(REGEX MATCH "^[a-z]+" layer "${rel}")
  if(NOT DEFINED rank_${layer})
    continue()
  endif()
  file(STRINGS "${source}" includes REGEX "^#include \"[a-z]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" target "${line}")
    if(NOT DEFINED rank_${target})
      continue()
    endif()
    if(rank_${target} GREATER rank_${layer}
       OR (rank_${target} EQUAL rank_${layer} AND NOT target STREQUAL layer))
      string(APPEND faults "\n  ${rel}: ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes that point up or sideways:${faults}")
endif()
message(STATUS "every include points down the layers")
