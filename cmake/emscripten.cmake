# The web page's build: the program compiled to WebAssembly by Debian's
# Emscripten (Debian: emscripten), which works offline with its prebuilt
# system libraries. Its JavaScript optimizer needs the acorn module, which
# Debian installs under /usr/share/nodejs (node-acorn): every link is run
# with that folder on NODE_PATH.
#
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake && cmake --build build-web
set(PROXSCREEN_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Emscripten's folder")
include(${PROXSCREEN_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs CACHE STRING "" FORCE)
