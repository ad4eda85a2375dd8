// The zlib streams of the report, in the form this build writes them
// (compressed with zlib, or stored where the program is built without it;
// the suite builds this file both ways): Python's zlib must give back the
// input, whatever its size around the 65535 bytes a stored block holds.

#include "report/deflate.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

struct Case {
  const char* label;
  std::string bytes;
};

std::vector<Case> cases() {
  std::mt19937 rng(11);
  std::string noise(200000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  std::string stripes;
  for (int k = 0; k < 100000; ++k) stripes += static_cast<char>(k / 700 % 3 * 100);
  return {{"empty", ""},
          {"one byte", "a"},
          {"one full stored block", noise.substr(0, 65535)},
          {"one byte beyond a block", noise.substr(0, 65536)},
          {"noise over four blocks", noise},
          {"runs of a heatmap", stripes}};
}

// Bytes in parts, as the viewer's cells are: noise stored, runs compressed.
struct PartsCase {
  const char* label;
  std::vector<std::string> parts;
};

std::vector<PartsCase> parts_cases() {
  const std::vector<Case> c = cases();
  const std::string& noise = c[4].bytes;
  const std::string& stripes = c[5].bytes;
  return {{"noise, then runs", {noise, stripes}},
          {"runs, noise, runs", {stripes, noise.substr(0, 70000), stripes}},
          {"an empty part between two", {stripes, "", noise}},
          {"one part of runs", {stripes}},
          {"no part", {}}};
}

std::pair<std::string, std::vector<std::size_t>> joined(const PartsCase& c) {
  std::string bytes;
  std::vector<std::size_t> sizes;
  for (const std::string& p : c.parts) {
    bytes += p;
    sizes.push_back(p.size());
  }
  return {bytes, sizes};
}

TEST(ReportDeflate, PartsOfNoiseAreStoredAndTheRestCompressed) {
  for (const PartsCase& c : parts_cases()) {
    const auto [bytes, sizes] = joined(c);
    const std::string z = report::zlib_stream(bytes, sizes);
    std::size_t noise = 0, runs = 0;
    for (const std::string& p : c.parts) (p.size() == 100000 ? runs : noise) += p.size();
#ifdef PROXSCREEN_ZLIB
    // The noise as it is with a few bytes a stored block; the runs shrink
    // to under a twentieth.
    EXPECT_LE(z.size(), noise + noise / 6000 + runs / 20 + 64) << c.label;
    EXPECT_GE(z.size(), noise) << c.label;
    // Stored: the noise stands in the stream byte for byte (but for the
    // headers of its stored blocks, and a stretch after a change that zlib
    // may still code the way before), as no coding of it would leave it.
    for (const std::string& p : c.parts) {
      if (p.size() == 100000 || p.empty()) continue;
      std::size_t found = 0, pieces = p.size() / 1000;
      for (std::size_t k = 0; k < pieces; ++k) found += z.find(p.substr(k * 1000, 1000)) != std::string::npos;
      EXPECT_GE(found * 5, pieces * 4) << c.label << ": " << found << " of " << pieces << " pieces verbatim";
    }
#else
    EXPECT_EQ(z, report::zlib_stream(bytes)) << c.label;
#endif
  }
}

TEST(ReportDeflate, TheFormOfThisBuild) {
  for (const Case& c : cases()) {
    const std::string z = report::zlib_stream(c.bytes);
    ASSERT_GE(z.size(), 2u + 4u) << c.label;
    // The header: deflate, 32 KiB window, a multiple of 31.
    EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78) << c.label;
    EXPECT_EQ((static_cast<unsigned char>(z[0]) * 256 + static_cast<unsigned char>(z[1])) % 31, 0) << c.label;
#ifdef PROXSCREEN_ZLIB
    if (c.label == std::string("runs of a heatmap")) {
      EXPECT_LT(z.size(), c.bytes.size() / 20) << "zlib compresses the runs";
    }
#else
    // Stored: five bytes of block header per 65535 bytes or part of them
    // (one block for empty input), two of zlib header, four of Adler-32.
    const std::size_t blocks = c.bytes.empty() ? 1 : (c.bytes.size() + 65534) / 65535;
    EXPECT_EQ(z.size(), c.bytes.size() + 5 * blocks + 6) << c.label;
    EXPECT_EQ(z[2], c.bytes.size() <= 65535 ? '\x01' : '\x00') << c.label;  // BFINAL, BTYPE 00
#endif
  }
}

TEST(ReportDeflate, PythonsZlibGivesBackTheInput) {
#ifdef _WIN32
  GTEST_SKIP() << "no /usr/bin/python3 on Windows";
#else
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  char folder[] = "/tmp/proxscreen-deflate-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  std::vector<Case> all = cases();
  const std::size_t whole = all.size();
  std::vector<std::vector<std::size_t>> sizes(whole);
  for (const PartsCase& c : parts_cases()) {
    auto [bytes, parts] = joined(c);
    all.push_back({c.label, bytes});
    sizes.push_back(parts);
  }
  for (std::size_t k = 0; k < all.size(); ++k) {
    const std::string z = k < whole ? report::zlib_stream(all[k].bytes) : report::zlib_stream(all[k].bytes, sizes[k]);
    std::ofstream(dir + "/" + std::to_string(k) + ".z", std::ios::binary) << z;
  }
  const std::string command = "/usr/bin/python3 -c \"import sys, zlib\n"
                              "for k in range(int(sys.argv[2])):\n"
                              "    d = sys.argv[1] + '/' + str(k)\n"
                              "    open(d + '.out', 'wb').write(zlib.decompress(open(d + '.z', 'rb').read()))\" " +
                              dir + " " + std::to_string(all.size());
  const int status = std::system(command.c_str());
  ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  for (std::size_t k = 0; k < all.size(); ++k) {
    std::ifstream in(dir + "/" + std::to_string(k) + ".out", std::ios::binary);
    const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(back == all[k].bytes) << all[k].label << ": " << back.size() << " bytes back of "
                                      << all[k].bytes.size();
    std::remove((dir + "/" + std::to_string(k) + ".z").c_str());
    std::remove((dir + "/" + std::to_string(k) + ".out").c_str());
  }
  rmdir(folder);
#endif
}

}  // namespace
