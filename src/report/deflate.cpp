#include "report/deflate.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

#ifdef PROXSCREEN_ZLIB
#include <zlib.h>
#endif

namespace report {

#ifdef PROXSCREEN_ZLIB

namespace {

// Bytes that zlib's fastest matching would not shrink: nearly every byte
// value, none of them common. Counted in whole numbers, so that every build
// decides alike.
bool noise_like(std::string_view part) {
  constexpr std::size_t kDistinct = 192, kCommonShare = 64;
  if (part.size() < 4096) return false;
  std::size_t seen[256] = {};
  for (const char c : part) ++seen[static_cast<unsigned char>(c)];
  std::size_t distinct = 0, most = 0;
  for (const std::size_t n : seen) {
    distinct += n != 0;
    most = std::max(most, n);
  }
  return distinct >= kDistinct && most * kCommonShare <= part.size();
}

// Feeds `part` to the stream in pieces zlib takes (at most 4 GiB), the
// last with `flush`.
int feed(z_stream& z, std::string_view part, int flush) {
  int status = Z_OK;
  std::size_t left = part.size();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
  do {
    const auto piece = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    z.avail_in = piece;
    left -= piece;
    status = deflate(&z, left == 0 ? flush : Z_NO_FLUSH);
    left += z.avail_in;
  } while (status == Z_OK && (left > 0 || (flush == Z_FINISH && status != Z_STREAM_END)));
  return status;
}

}  // namespace

std::string zlib_stream(std::string_view bytes, std::span<const std::size_t> parts) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
    throw std::runtime_error("zlib_stream: zlib failed");
  // Each change between compressing and storing ends a deflate block: a
  // few bytes each beyond zlib's bound.
  const uLong bound = deflateBound(&z, static_cast<uLong>(bytes.size())) + 64 * (parts.size() + 1);
  const std::unique_ptr<Bytef[]> packed(new Bytef[bound]);
  z.next_out = packed.get();
  z.avail_out = static_cast<uInt>(std::min<uLong>(bound, 0xFFFFFFFFu));
  int status = Z_OK, level = Z_BEST_SPEED;
  std::size_t at = 0;
  for (std::size_t k = 0; k < parts.size() && status == Z_OK; ++k) {
    const std::string_view part = bytes.substr(at, parts[k]);
    at += part.size();
    const int wanted = noise_like(part) ? Z_NO_COMPRESSION : Z_BEST_SPEED;
    if (wanted != level) status = deflateParams(&z, wanted, Z_RLE);
    level = wanted;
    if (status == Z_OK) status = feed(z, part, Z_NO_FLUSH);
  }
  if (status == Z_OK || status == Z_BUF_ERROR) status = feed(z, bytes.substr(at), Z_FINISH);
  const std::size_t written = z.total_out;
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw std::runtime_error("zlib_stream: zlib failed");
  return std::string(reinterpret_cast<const char*>(packed.get()), written);
}

std::string zlib_stream(std::string_view bytes) {
  // The fastest level, matching runs of one byte only: a heatmap's rows and
  // the viewer's byte planes are runs and noise, and longer matches cost
  // more time than they save bytes.
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
    throw std::runtime_error("zlib_stream: zlib failed");
  // Room for the worst case, left unwritten until zlib fills it: memory of
  // the system's that is never touched costs nothing.
  const uLong bound = deflateBound(&z, static_cast<uLong>(bytes.size()));
  const std::unique_ptr<Bytef[]> packed(new Bytef[bound]);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.next_out = packed.get();
  z.avail_out = static_cast<uInt>(bound);
  int status = Z_OK;
  std::size_t left = bytes.size();
  while (status == Z_OK) {
    // zlib takes its input in pieces of at most 4 GiB.
    const auto piece = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    z.avail_in = piece;
    left -= piece;
    status = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    left += z.avail_in;
  }
  const std::size_t written = z.total_out;
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw std::runtime_error("zlib_stream: zlib failed");
  return std::string(reinterpret_cast<const char*>(packed.get()), written);
}

#else

std::string zlib_stream(std::string_view bytes, std::span<const std::size_t> parts) {
  (void)parts;
  return zlib_stream(bytes);
}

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
