#pragma once
// The zlib streams of the report (its PNG images and the viewer's cells):
// compressed by zlib where the program is built with it, otherwise stored,
// in uncompressed deflate blocks, which every zlib reader takes alike.

#include <span>
#include <string>
#include <string_view>

namespace report {

// A zlib-format stream (RFC 1950) whose deflate data decompress to `bytes`.
std::string zlib_stream(std::string_view bytes);

// The same for bytes made of parts of the given sizes (summing to
// bytes.size()), each compressed or, where its bytes are as good as noise
// (the lower bytes of reals), stored as they are: what compression could
// not shrink costs no time. The same bytes on every build with zlib.
std::string zlib_stream(std::string_view bytes, std::span<const std::size_t> parts);

}  // namespace report
