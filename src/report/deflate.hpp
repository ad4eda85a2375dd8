#pragma once
// The zlib streams of the report (its PNG images and the viewer's cells):
// compressed by zlib where the program is built with it, otherwise stored,
// in uncompressed deflate blocks, which every zlib reader takes alike.

#include <string>
#include <string_view>

namespace report {

// A zlib-format stream (RFC 1950) whose deflate data decompress to `bytes`.
std::string zlib_stream(std::string_view bytes);

}  // namespace report
