# The report page's script and styles as bytes the program embeds, and the
# hash of the script for the page's Content-Security-Policy. Run at build
# time, whenever a part of the script or the styles change:
#
#   cmake -DPARTS=src/report/page/parts.cmake -DSTYLE=page.css -DSCRIPT=page.js
#         -DOUT=page_assets.hpp [-DNODE=node] -P embed_page.cmake
#
# The script is joined from the parts that PARTS lists, as that file says,
# and written to SCRIPT, the one script every report holds; with NODE given,
# node checks that it parses before anything is embedded. Both are inlined
# verbatim, so neither may end its element early, and the script may not
# open an HTML comment (inside a script element a later "<script" would then
# keep the element from ending).
foreach(var PARTS STYLE SCRIPT OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_page.cmake: ${var} is not set")
  endif()
endforeach()

# A part without its header: the header is what stays out of the script.
# Its text must end in one line end, so that the empty line between parts
# is the only one the join adds.
function(part_text file out_var)
  file(READ "${file}" text)
  string(REGEX MATCH "^(//[^\n]*\n)+\n" header "${text}")
  if(header STREQUAL "")
    message(FATAL_ERROR "${file} does not open with its header: lines that start with \"//\", then an empty line")
  endif()
  string(LENGTH "${header}" skip)
  string(SUBSTRING "${text}" ${skip} -1 body)
  if(NOT body MATCHES "^[^\n]" OR NOT body MATCHES "[^\n]\n$")
    message(FATAL_ERROR "${file}: its text after the header must start at once and end in one line end")
  endif()
  set(${out_var} "${body}" PARENT_SCOPE)
endfunction()

include("${PARTS}")
get_filename_component(parts_file "${PARTS}" ABSOLUTE)
get_filename_component(parts_dir "${parts_file}" DIRECTORY)
set(script_text "")
set(between "")
foreach(part IN LISTS PROXSCREEN_PAGE_SCRIPT_PARTS)
  part_text("${parts_dir}/${part}" body)
  string(APPEND script_text "${between}${body}")
  set(between "\n")
endforeach()
file(READ "${STYLE}" style_text)

# Text that would end or break its element in the page, named with the
# file that holds it.
function(refuse text needle where)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "${needle}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${where} holds \"${needle}\", which would end or break its element in the page")
  endif()
endfunction()
string(TOLOWER "${script_text}" script_lower)
foreach(needle "</script" "<!--")
  string(FIND "${script_lower}" "${needle}" at)
  if(NOT at EQUAL -1)
    foreach(part IN LISTS PROXSCREEN_PAGE_SCRIPT_PARTS)
      part_text("${parts_dir}/${part}" body)
      refuse("${body}" "${needle}" "${parts_dir}/${part}")
    endforeach()
    message(FATAL_ERROR "The report page's script holds \"${needle}\" where two parts meet")
  endif()
endforeach()
refuse("${style_text}" "</style" "${STYLE}")

file(WRITE "${SCRIPT}" "${script_text}")
if(NODE)
  execute_process(COMMAND "${NODE}" --check "${SCRIPT}" RESULT_VARIABLE parsed ERROR_VARIABLE why)
  if(NOT parsed EQUAL 0)
    message(FATAL_ERROR "The report page's script, joined in ${SCRIPT}, does not parse:\n${why}")
  endif()
endif()

# The bytes of a file as a list of char values for an array initialiser,
# 24 to a line.
function(byte_list file out_var)
  file(READ "${file}" hex HEX)
  string(REPEAT "[0-9a-f]" 48 line)
  string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  set(${out_var} "${bytes}" PARENT_SCOPE)
endfunction()

# Standard base64 (RFC 4648) of the bytes that a hex string spells.
function(hex_to_base64 hex out_var)
  set(digits "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" n)
  set(out "")
  set(at 0)
  while(at LESS n)
    math(EXPR left "${n} - ${at}")
    if(left GREATER_EQUAL 6)
      string(SUBSTRING "${hex}" ${at} 6 group)
      set(take 4)
    elseif(left EQUAL 4)
      string(SUBSTRING "${hex}" ${at} 4 group)
      set(group "${group}00")
      set(take 3)
    else()
      string(SUBSTRING "${hex}" ${at} 2 group)
      set(group "${group}0000")
      set(take 2)
    endif()
    math(EXPR v "0x${group}")
    foreach(shift 18 12 6 0)
      if(take GREATER 0)
        math(EXPR d "(${v} >> ${shift}) & 63")
        string(SUBSTRING "${digits}" ${d} 1 c)
        string(APPEND out "${c}")
        math(EXPR take "${take} - 1")
      else()
        string(APPEND out "=")
      endif()
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

byte_list("${SCRIPT}" script_bytes)
byte_list("${STYLE}" style_bytes)
file(SHA256 "${SCRIPT}" script_sha256)
hex_to_base64("${script_sha256}" script_hash)

set(text "#pragma once
// Made at build time by cmake/embed_page.cmake from the parts of the script
// that src/report/page/parts.cmake lists and from src/report/page.css; edit
// those files, not this one.

#include <string_view>

namespace report::assets {

inline constexpr char kScriptBytes[] = {
${script_bytes}};
inline constexpr char kStyleBytes[] = {
${style_bytes}};

// The page's script, byte for byte as joined from its parts, and its
// styles, byte for byte as in their file.
inline constexpr std::string_view kPageScript{kScriptBytes, sizeof kScriptBytes};
inline constexpr std::string_view kPageStyle{kStyleBytes, sizeof kStyleBytes};
// The base64 SHA-256 of kPageScript, which the page's Content-Security-Policy
// names as the one script allowed to run.
inline constexpr std::string_view kPageScriptSha256 = \"${script_hash}\";

}  // namespace report::assets
")
file(WRITE "${OUT}" "${text}")
