#pragma once
// The heatmap of a large year as an image inside the page: an RGB PNG
// (its data a zlib stream, report/deflate.hpp), and base64 for its data: URI.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace report {

// A PNG of width x height pixels, 8-bit RGB, rows top to bottom, 3 bytes a
// pixel in `rgb`. Fast compression: the image is written once and read once.
std::string encode_png(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgb);

// Standard base64 (RFC 4648) with padding, no line breaks.
std::string base64(std::string_view bytes);

}  // namespace report
