# The web page, build-web/proxscreen.html: one file that holds the page's own
# HTML, style and script (web/), the worker's glue, the zip's worker and the
# program built to WebAssembly, so that it works from disk (file://) with no
# network and no server as well as from any static web server.

# The engine: the program's own sources and entry, with the preview beside
# it; the wasm module embedded in its script (SINGLE_FILE), which a worker
# instantiates afresh for each job.
add_executable(proxscreen_engine src/main.cpp src/web.cpp)
target_link_libraries(proxscreen_engine PRIVATE proxcore)
set_target_properties(proxscreen_engine PROPERTIES OUTPUT_NAME proxscreen-engine SUFFIX .js)
target_link_options(proxscreen_engine PRIVATE
  -sSINGLE_FILE=1
  -sMODULARIZE=1
  -sEXPORT_NAME=createProxscreen
  -sENVIRONMENT=worker,node
  -sALLOW_MEMORY_GROWTH=1
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1
  -sEXPORTED_FUNCTIONS=_main,_proxscreen_preview
  -sEXPORTED_RUNTIME_METHODS=callMain,FS,ccall,UTF8ToString)

set(page_sources ${PROJECT_SOURCE_DIR}/web/page.html ${PROJECT_SOURCE_DIR}/web/page.css
                 ${PROJECT_SOURCE_DIR}/web/page.js ${PROJECT_SOURCE_DIR}/web/worker.js
                 ${PROJECT_SOURCE_DIR}/web/zip.js)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/proxscreen.html
  COMMAND ${CMAKE_COMMAND} -DWEB=${PROJECT_SOURCE_DIR}/web -DENGINE=$<TARGET_FILE:proxscreen_engine>
          -DOUT=${CMAKE_BINARY_DIR}/proxscreen.html -P ${PROJECT_SOURCE_DIR}/cmake/web_assemble.cmake
  DEPENDS proxscreen_engine ${page_sources} ${PROJECT_SOURCE_DIR}/cmake/web_assemble.cmake
  COMMENT "Writing the web page proxscreen.html")
add_custom_target(proxscreen_page ALL DEPENDS ${CMAKE_BINARY_DIR}/proxscreen.html)

# The console program itself has no use in a browser.
set_target_properties(proxscreen PROPERTIES EXCLUDE_FROM_ALL ON)
