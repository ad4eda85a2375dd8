/*
 * Encodes indexed pixels as a PNG in memory, and bytes as base64 text. encode_png() lays the rows
 * out behind their filter bytes, then writes the signature and four chunks in the order header,
 * palette, data, end; put_chunk() frames each with its length and CRC. The base64 functions are
 * separate and take any bytes.
 */
#include "report/png.hpp"

#include <array>
#include <stdexcept>

#include "report/deflate.hpp"

namespace report {

namespace {

// PNG numbers go highest byte first: 300 becomes 00 00 01 2C.
void put_u32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// The CRC-32 of ISO 3309 that PNG chunks carry, by a table of the 256
// byte values.
std::uint32_t crc32(std::string_view bytes) {
  // Built once, on the first call. Bits are taken lowest first, which is why the polynomial is in
  // its reversed form and the shifts go right.
  static const std::array<std::uint32_t, 256> kTable = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char b : bytes) c = kTable[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// A chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::string& out, const char (&type)[5], std::string_view data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  // Marked after the length is written, because the CRC leaves the length out.
  const std::size_t start = out.size();
  out.append(type, 4);
  out.append(data);
  put_u32(out, crc32(std::string_view(out).substr(start)));
}

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string encode_png(std::int32_t width, std::int32_t height, std::span<const Rgb> palette,
                       std::span<const std::uint8_t> pixels) {
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  // Negative sizes are turned away here, before w and h are used. Pixel values are not compared
  // with the palette, so the caller must keep each below palette.size().
  if (width <= 0 || height <= 0 || pixels.size() != w * h || palette.empty() || palette.size() > 256)
    throw std::invalid_argument("encode_png: size");

  // Each row is led by its filter byte; 0 (none) suits the flat runs of a
  // heatmap and costs nothing to compute.
  std::string raw;
  raw.reserve(h * (1 + w));
  for (std::size_t y = 0; y < h; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(pixels.data()) + y * w, w);
  }

  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header += '\x08';  // bit depth
  header += '\x03';  // colour type: indexed
  header.append(3, '\0');  // deflate, adaptive filtering, no interlace
  put_chunk(out, "IHDR", header);
  std::string colours;
  for (const Rgb& c : palette) {
    colours += static_cast<char>(c.r);
    colours += static_cast<char>(c.g);
    colours += static_cast<char>(c.b);
  }
  put_chunk(out, "PLTE", colours);
  put_chunk(out, "IDAT", zlib_stream(raw));
  put_chunk(out, "IEND", {});
  return out;
}

void append_base64(std::string& out, std::string_view bytes, std::size_t line) {
  const std::size_t groups = (bytes.size() + 2) / 3, chars = 4 * groups;
  const std::size_t start = out.size();
  // The full length is set at once and filled through o: 10 bytes with line = 8 give 16 characters
  // and 2 breaks, the second after the last character. bytes must not point into out, since
  // resizing may move it.
  out.resize(start + chars + (line > 0 ? chars / line : 0));
  char* o = out.data() + start;
  std::size_t column = 0;
  auto put = [&](char c) {
    *o++ = c;
    if (line > 0 && ++column == line) {
      *o++ = '\n';
      column = 0;
    }
  };
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t k = 0;
  // Without line breaks whole groups are written directly, sparing the column test for each
  // character; the loop below then finds no whole group left.
  if (line == 0) {
    for (; k + 3 <= bytes.size(); k += 3) {
      const std::uint32_t v = std::uint32_t{b[k]} << 16 | std::uint32_t{b[k + 1]} << 8 | b[k + 2];
      o[0] = kDigits[v >> 18 & 63];
      o[1] = kDigits[v >> 12 & 63];
      o[2] = kDigits[v >> 6 & 63];
      o[3] = kDigits[v & 63];
      o += 4;
    }
  }
  for (; k + 3 <= bytes.size(); k += 3) {
    const std::uint32_t v = std::uint32_t{b[k]} << 16 | std::uint32_t{b[k + 1]} << 8 | b[k + 2];
    put(kDigits[v >> 18 & 63]);
    put(kDigits[v >> 12 & 63]);
    put(kDigits[v >> 6 & 63]);
    put(kDigits[v & 63]);
  }
  // One or two bytes remain. The missing bits count as zero and '=' fills the group up to four
  // characters: a single byte 77 gives TQ==.
  if (const std::size_t rest = bytes.size() - k; rest > 0) {
    std::uint32_t v = std::uint32_t{b[k]} << 16;
    if (rest == 2) v |= std::uint32_t{b[k + 1]} << 8;
    put(kDigits[v >> 18 & 63]);
    put(kDigits[v >> 12 & 63]);
    put(rest == 2 ? kDigits[v >> 6 & 63] : '=');
    put('=');
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

std::string base64(std::string_view bytes) {
  std::string out;
  append_base64(out, bytes);
  return out;
}

}  // namespace report
