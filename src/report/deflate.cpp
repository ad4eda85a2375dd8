#include "report/deflate.hpp"

#include <cstdint>
#include <stdexcept>

#ifdef PROXSCREEN_ZLIB
#include <zlib.h>
#endif

namespace report {

#ifdef PROXSCREEN_ZLIB

std::string zlib_stream(std::string_view bytes) {
  // The fastest level suits the flat runs of a heatmap.
  uLongf packed_len = compressBound(static_cast<uLong>(bytes.size()));
  std::string packed(packed_len, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_len, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK)
    throw std::runtime_error("zlib_stream: zlib failed");
  packed.resize(packed_len);
  return packed;
}

#else

std::string zlib_stream(std::string_view bytes) {
  constexpr std::size_t kBlock = 65535;  // the most a stored block holds
  std::string out;
  out.reserve(bytes.size() + (bytes.size() / kBlock + 1) * 5 + 6);
  out += '\x78';  // deflate with a 32 KiB window
  out += '\x01';  // no dictionary, fastest level; the two bytes are a multiple of 31
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(kBlock, bytes.size() - at);
    const bool last = at + n == bytes.size();
    out += static_cast<char>(last ? 1 : 0);  // BFINAL, and BTYPE 00: stored
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out.append(bytes.substr(at, n));
    at += n;
  } while (at < bytes.size());
  // Adler-32 of the data, most significant byte first; the sums are reduced
  // before they can overflow 32 bits.
  std::uint32_t a = 1, b = 0;
  for (std::size_t k = 0; k < bytes.size();) {
    const std::size_t end = std::min(bytes.size(), k + 5552);
    for (; k < end; ++k) {
      a += static_cast<unsigned char>(bytes[k]);
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  const std::uint32_t adler = b << 16 | a;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(adler >> shift);
  return out;
}

#endif

}  // namespace report
