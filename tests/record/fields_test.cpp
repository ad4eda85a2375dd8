#include "record/fields.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string e16(double v) {
  char b[16];
  record::format_exp(b, 16, 8, v);
  return std::string(b, 16);
}

TEST(E16, Basic) {
  EXPECT_EQ(e16(12345678.5), "  0.12345679E+08");
}

}  // namespace
