// The static picture's image: base64 against the RFC 4648 vectors (and
// wrapped as the viewer's cells are), and an indexed PNG read back by Python
// (chunk CRCs with zlib.crc32, the palette, pixels from the inflated IDAT
// stream, and by PIL when it is there).

#include "report/png.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "report/report_support.hpp"
#include "support/support.hpp"

namespace {

// Checks the two pieces of an embedded image separately: the base64 text, compared with fixed
// strings, and the PNG bytes, compared first at known offsets and then through an independent
// decoder. The offset test uses a 3 by 2 image, small enough to spell out its chunks by hand. The
// decoding test writes the encoder's output to a temporary directory, runs a Python script on it
// through the shell, and compares the colours the script prints with the palette entry of each
// pixel. Nothing is shared between the tests.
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

// The "<" already in the output shows that text is appended and that line lengths count from the
// appended part only. A short last line gets no break: "fooba" gives 8 characters, so at 3 a line
// the final "E=" stands bare. A line length of 0 means no breaks.
TEST(ReportBase64, WrappedAfterEveryLineAndAppended) {
  struct Case {
    std::string in;
    std::size_t line;
    std::string expected;
  };
  const Case cases[] = {
      {"foobar", 4, "Zm9v\nYmFy\n"},  // a break after each full line, the last too
      {"foobar", 3, "Zm9\nvYm\nFy"},
      {"fooba", 3, "Zm9\nvYm\nE="},
      {"f", 4, "Zg==\n"},
      {"", 4, ""},
      {"foobar", 0, "Zm9vYmFy"},
  };
  for (const Case& c : cases) {
    std::string out = "<";
    report::append_base64(out, c.in, c.line);
    EXPECT_EQ(out, "<" + c.expected) << c.in << " " << c.line;
  }
}

TEST(ReportPng, SignatureHeaderAndPalette) {
  const std::vector<report::Rgb> palette = {{0x10, 0x20, 0x30}, {0xff, 0x00, 0x7f}};
  const std::vector<std::uint8_t> pixels(2 * 3, 1);
  const std::string png = report::encode_png(3, 2, palette, pixels);
  // Signature 8, IHDR 12 + 13 = 25, PLTE 12 + 2 * 3 = 18, where 12 is each chunk's length, type
  // and CRC. It has to be an ASSERT: the substr calls below throw when they start past the end.
  ASSERT_GT(png.size(), 8u + 25u + 18u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // IHDR: length 13, width 3, height 2, depth 8, colour type 3 (indexed).
  EXPECT_EQ(png.substr(8, 8), std::string("\0\0\0\x0dIHDR", 8));
  // The last three zeros are the compression, filter and interlace methods.
  EXPECT_EQ(png.substr(16, 13), std::string("\0\0\0\x03\0\0\0\x02\x08\x03\0\0\0", 13));
  // PLTE: two colours of three bytes, right after IHDR and its CRC.
  EXPECT_EQ(png.substr(33, 14), std::string("\0\0\0\x06PLTE\x10\x20\x30\xff\x00\x7f", 14));
  // IEND has no data, so its CRC is constant and the whole chunk can be compared.
  EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
  // Nine pixels are asked for but six given.
  EXPECT_THROW(report::encode_png(3, 3, palette, pixels), std::invalid_argument);
  EXPECT_THROW(report::encode_png(3, 2, {}, pixels), std::invalid_argument);
}

TEST(ReportPng, DecodesToTheSamePixels) {
  if (report_support::kNoClients != nullptr) GTEST_SKIP() << report_support::kNoClients;
  // 7 x 5 pixels, each different, and a larger image with runs, on a
  // palette of 256 colours.
  std::vector<report::Rgb> palette(256);
  // Red alone tells all 256 entries apart, so a wrong index shows as a wrong colour. Blue wraps
  // modulo 256: k = 37 gives 259, stored as 3.
  for (std::size_t k = 0; k < 256; ++k)
    palette[k] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k), static_cast<std::uint8_t>(k * 7)};
  for (auto [w, h] : {std::pair{7, 5}, std::pair{300, 200}}) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h));
    // Indices stay within 0 to 250, inside the palette; k = 7 gives 259 % 251 = 8.
    for (std::size_t k = 0; k < pixels.size(); ++k) pixels[k] = static_cast<std::uint8_t>((k * 37 + k / 97) % 251);
    testing_support::TempDir dir;
    dir.write("img.png", report::encode_png(w, h, palette, pixels));
    // Each row of the inflated data is a filter byte, required to be 0, then one index a pixel: 7
    // x 5 inflates to 5 * 8 = 40 bytes. Only a missing PIL is tolerated; its disagreement raises
    // AssertionError, which gives a non-zero exit status.
    dir.write("read.py",
              "import sys, struct, zlib\n"
              "data = open(sys.argv[1], 'rb').read()\n"
              "assert data[:8] == b'\\x89PNG\\r\\n\\x1a\\n'\n"
              "pos, idat, width, height, plte = 8, b'', 0, 0, b''\n"
              "while pos < len(data):\n"
              "    n, = struct.unpack('>I', data[pos:pos + 4])\n"
              "    kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]\n"
              "    crc, = struct.unpack('>I', data[pos + 8 + n:pos + 12 + n])\n"
              "    assert zlib.crc32(kind + body) == crc, kind\n"
              "    if kind == b'IHDR': width, height = struct.unpack('>II', body[:8]); assert body[8:10] == b'\\x08\\x03'\n"
              "    if kind == b'PLTE': plte = body\n"
              "    if kind == b'IDAT': idat += body\n"
              "    pos += 12 + n\n"
              "raw = zlib.decompress(idat)\n"
              "stride = 1 + width\n"
              "assert len(raw) == height * stride\n"
              "assert all(raw[y * stride] == 0 for y in range(height))\n"
              "index = b''.join(raw[y * stride + 1:(y + 1) * stride] for y in range(height))\n"
              "rgb = b''.join(plte[3 * k:3 * k + 3] for k in index)\n"
              "try:\n"
              "    from PIL import Image\n"
              "    im = Image.open(sys.argv[1]); im.load()\n"
              "    assert im.mode == 'P' and im.size == (width, height)\n"
              "    assert im.convert('RGB').tobytes() == rgb, 'PIL disagrees'\n"
              "except ImportError:\n"
              "    pass\n"
              "print(width, height, rgb.hex())\n");
    // The shell helper returns only the exit status, so the script's output goes through a file.
    ASSERT_EQ(report_support::shell(std::string(report_support::kPython) + " " + dir.file("read.py") + " " +
                                    dir.file("img.png") + " > " + dir.file("out.txt")),
              0);
    std::istringstream out(dir.read("out.txt"));
    int rw = 0, rh = 0;
    std::string hex;
    out >> rw >> rh >> hex;
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    // Six hex digits a pixel, 210 for 7 x 5; a shorter string would make the substr or stoi calls
    // below throw.
    ASSERT_EQ(hex.size(), pixels.size() * 6);
    for (std::size_t k = 0; k < pixels.size(); ++k) {
      const report::Rgb c = palette[pixels[k]];
      // ASSERT ends the test at the first wrong pixel instead of reporting up to 60000.
      ASSERT_EQ(std::stoi(hex.substr(6 * k, 2), nullptr, 16), c.r) << "pixel " << k;
      ASSERT_EQ(std::stoi(hex.substr(6 * k + 2, 2), nullptr, 16), c.g) << "pixel " << k;
      ASSERT_EQ(std::stoi(hex.substr(6 * k + 4, 2), nullptr, 16), c.b) << "pixel " << k;
    }
  }
}

}  // namespace
