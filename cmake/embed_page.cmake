# The report page's script and styles as bytes the program embeds, and the
# hash of the script for the page's Content-Security-Policy. Run at build
# time, whenever either file changes:
#
#   cmake -DSCRIPT=page.js -DSTYLE=page.css -DOUT=page_assets.hpp -P embed_page.cmake
#
# Both are inlined verbatim, so neither may end its element early, and the
# script may not open an HTML comment (inside a script element a later
# "<script" would then keep the element from ending).
foreach(var SCRIPT STYLE OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_page.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${SCRIPT}" script_text)
file(READ "${STYLE}" style_text)
string(TOLOWER "${script_text}" script_lower)
string(TOLOWER "${style_text}" style_lower)
foreach(check "script_lower;</script;${SCRIPT}" "script_lower;<!--;${SCRIPT}" "style_lower;</style;${STYLE}")
  list(GET check 0 text)
  list(GET check 1 needle)
  list(GET check 2 file)
  string(FIND "${${text}}" "${needle}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${file} holds \"${needle}\", which would end or break its element in the page")
  endif()
endforeach()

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

get_filename_component(script_name "${SCRIPT}" NAME)
get_filename_component(style_name "${STYLE}" NAME)
set(text "#pragma once
// Made at build time by cmake/embed_page.cmake from src/report/${script_name}
// and src/report/${style_name}; edit those files, not this one.

#include <string_view>

namespace report::assets {

inline constexpr char kScriptBytes[] = {
${script_bytes}};
inline constexpr char kStyleBytes[] = {
${style_bytes}};

// The page's script and styles, byte for byte as in their files.
inline constexpr std::string_view kPageScript{kScriptBytes, sizeof kScriptBytes};
inline constexpr std::string_view kPageStyle{kStyleBytes, sizeof kStyleBytes};
// The base64 SHA-256 of kPageScript, which the page's Content-Security-Policy
// names as the one script allowed to run.
inline constexpr std::string_view kPageScriptSha256 = \"${script_hash}\";

}  // namespace report::assets
")
file(WRITE "${OUT}" "${text}")
