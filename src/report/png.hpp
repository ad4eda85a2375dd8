#pragma once
// The static picture of a heatmap as an image inside the page: an indexed
// PNG (its data a zlib stream, report/deflate.hpp), and base64 for its
// data: URI and for the viewer's cells.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "report/colours.hpp"

namespace report {

// A PNG of width x height pixels, 8 bits a pixel indexing `palette` (at
// most 256 colours), rows top to bottom.
std::string encode_png(std::int32_t width, std::int32_t height, std::span<const Rgb> palette,
                       std::span<const std::uint8_t> pixels);

// Standard base64 (RFC 4648) with padding, no line breaks.
std::string base64(std::string_view bytes);
// The same appended to `out`, with a line break after every `line`
// characters (0: none).
void append_base64(std::string& out, std::string_view bytes, std::size_t line = 0);

}  // namespace report
