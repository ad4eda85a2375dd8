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
  const std::vector<Case> all = cases();
  for (std::size_t k = 0; k < all.size(); ++k) {
    std::ofstream(dir + "/" + std::to_string(k) + ".z", std::ios::binary) << report::zlib_stream(all[k].bytes);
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
