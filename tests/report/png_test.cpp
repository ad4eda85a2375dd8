// The heatmap image: base64 against the RFC 4648 vectors, and a PNG read
// back by Python (chunk CRCs with zlib.crc32, pixels from the inflated
// IDAT stream, and by PIL when it is there).

#include "report/png.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "report/report_support.hpp"
#include "support/support.hpp"

namespace {

TEST(ReportBase64, Rfc4648Vectors) {
  struct Case {
    std::string in, expected;
  };
  const Case cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const Case& c : cases) EXPECT_EQ(report::base64(c.in), c.expected) << c.in;
}

TEST(ReportPng, SignatureAndHeader) {
  const std::vector<std::uint8_t> rgb(2 * 3 * 3, 0x7f);
  const std::string png = report::encode_png(3, 2, rgb);
  ASSERT_GT(png.size(), 8u + 25u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // IHDR: length 13, width 3, height 2, depth 8, colour type 2.
  EXPECT_EQ(png.substr(8, 8), std::string("\0\0\0\x0dIHDR", 8));
  EXPECT_EQ(png.substr(16, 13), std::string("\0\0\0\x03\0\0\0\x02\x08\x02\0\0\0", 13));
  EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
  EXPECT_THROW(report::encode_png(3, 3, rgb), std::invalid_argument);
}

TEST(ReportPng, DecodesToTheSamePixels) {
  if (report_support::kNoClients != nullptr) GTEST_SKIP() << report_support::kNoClients;
  // 7 x 5 pixels, each different, and a larger image with runs.
  for (auto [w, h] : {std::pair{7, 5}, std::pair{300, 200}}) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
    for (std::size_t k = 0; k < rgb.size(); ++k) rgb[k] = static_cast<std::uint8_t>((k * 37 + k / 97) % 251);
    testing_support::TempDir dir;
    dir.write("img.png", report::encode_png(w, h, rgb));
    dir.write("read.py",
              "import sys, struct, zlib\n"
              "data = open(sys.argv[1], 'rb').read()\n"
              "assert data[:8] == b'\\x89PNG\\r\\n\\x1a\\n'\n"
              "pos, idat, width, height = 8, b'', 0, 0\n"
              "while pos < len(data):\n"
              "    n, = struct.unpack('>I', data[pos:pos + 4])\n"
              "    kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]\n"
              "    crc, = struct.unpack('>I', data[pos + 8 + n:pos + 12 + n])\n"
              "    assert zlib.crc32(kind + body) == crc, kind\n"
              "    if kind == b'IHDR': width, height = struct.unpack('>II', body[:8])\n"
              "    if kind == b'IDAT': idat += body\n"
              "    pos += 12 + n\n"
              "raw = zlib.decompress(idat)\n"
              "stride = 1 + 3 * width\n"
              "assert len(raw) == height * stride\n"
              "assert all(raw[y * stride] == 0 for y in range(height))\n"
              "pixels = b''.join(raw[y * stride + 1:(y + 1) * stride] for y in range(height))\n"
              "try:\n"
              "    from PIL import Image\n"
              "    im = Image.open(sys.argv[1]); im.load()\n"
              "    assert im.mode == 'RGB' and im.size == (width, height)\n"
              "    assert im.tobytes() == pixels, 'PIL disagrees'\n"
              "except ImportError:\n"
              "    pass\n"
              "print(width, height, pixels.hex())\n");
    ASSERT_EQ(report_support::shell(std::string(report_support::kPython) + " " + dir.file("read.py") + " " +
                                    dir.file("img.png") + " > " + dir.file("out.txt")),
              0);
    std::istringstream out(dir.read("out.txt"));
    int rw = 0, rh = 0;
    std::string hex;
    out >> rw >> rh >> hex;
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    ASSERT_EQ(hex.size(), rgb.size() * 2);
    for (std::size_t k = 0; k < rgb.size(); ++k)
      ASSERT_EQ(std::stoi(hex.substr(2 * k, 2), nullptr, 16), rgb[k]) << "byte " << k;
  }
}

}  // namespace
