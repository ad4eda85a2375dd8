# Writes the web page: web/page.html with the style, the engine, the worker's
# glue, the zip's worker and the page's script put in place of their markers
# /*@NAME@*/.
# Run as: cmake -DWEB=<web folder> -DENGINE=<engine script> -DOUT=<page> -P web_assemble.cmake
file(READ ${WEB}/page.html page)
foreach(part page.css worker.js zip.js page.js engine)
  if(part STREQUAL "engine")
    file(READ ${ENGINE} text)
  else()
    file(READ ${WEB}/${part} text)
  endif()
  # Inside a script or style element the browser would end the element at
  # this text, or change how it reads what follows.
  string(TOLOWER "${text}" lower)
  foreach(stop "</script" "</style" "<!--")
    string(FIND "${lower}" "${stop}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${part} holds ${stop}, which cannot stand inside the page's elements")
    endif()
  endforeach()
  string(FIND "${page}" "/*@${part}@*/" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "page.html has no marker for ${part}")
  endif()
  string(REPLACE "/*@${part}@*/" "${text}" page "${page}")
endforeach()
file(WRITE ${OUT} "${page}")
file(SIZE ${OUT} size)
math(EXPR kib "${size} / 1024")
message(STATUS "proxscreen.html: ${kib} KiB")
