/*
 * Compares fixed-width integer and exponent fields with literal strings, column by column. The
 * tests reach record::format_int and record::format_exp through small helpers that place the field
 * inside a larger buffer, check the bytes around it and return the field as a string. The cases
 * pin down three rules: a value that does not fit turns the whole field into asterisks, rounding
 * goes by the exact binary value of the double, and exact ties round away from zero. The tests
 * share no state, so their order does not matter.
 */
#include "record/fields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Formats into the middle of a guarded buffer, so that a conversion writing
// a byte more or less than its width shows.
std::string int_field(int width, std::int64_t v) {
  // The field starts at offset 8 and the byte after it is read as well, so the width has to stay
  // below 56; the widest integer field here is 21.
  char b[64];
  std::memset(b, '#', sizeof b);
  record::format_int(b + 8, width, v);
  EXPECT_EQ(std::string(b, 8), "########") << "wrote before the field";
  // One byte is enough to catch a terminating null, which a conversion built on C strings might
  // add.
  EXPECT_EQ(b[8 + width], '#') << "wrote after the field";
  return std::string(b + 8, static_cast<std::size_t>(width));
}

std::string exp_field(int width, int digits, double v) {
  // Larger than the integer buffer; with the same offset of 8 the width has to stay below 88, and
  // the widest field here is 28.
  char b[96];
  std::memset(b, '#', sizeof b);
  record::format_exp(b + 8, width, digits, v);
  EXPECT_EQ(std::string(b, 8), "########") << "wrote before the field";
  EXPECT_EQ(b[8 + width], '#') << "wrote after the field";
  return std::string(b + 8, static_cast<std::size_t>(width));
}

// The form most cases use: "0.", eight digits and four exponent places take 14 columns, which
// leaves one for a sign and one that stays blank.
std::string e16(double v) { return exp_field(16, 8, v); }

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
// The magnitude of this value is one more than kMax64, so it cannot be negated in 64 signed bits;
// the cases of width 19 to 21 cover it and its neighbour.
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

// A minus sign takes a column like a digit does: in width 4, -999 just fits, while -1000 needs
// five columns and gives four asterisks, not a shortened number.
TEST(IntField, RightJustifiedSignedOrAsterisks) {
  struct Case {
    int width;
    std::int64_t value;
    const char* expected;
  };
  const Case cases[] = {
      {6, 0, "     0"},
      {1, 0, "0"},
      {1, 9, "9"},
      {1, 10, "*"},
      {1, -1, "*"},
      {2, -1, "-1"},
      {2, 10, "10"},
      {2, -10, "**"},
      {3, -10, "-10"},
      {4, -10, " -10"},
      {3, 999, "999"},
      {3, 1000, "***"},
      {4, 99, "  99"},
      {4, 100, " 100"},
      {4, -999, "-999"},
      {4, -1000, "****"},
      {6, 123456, "123456"},
      {6, 1234567, "******"},
      {6, -99999, "-99999"},
      {6, -100000, "******"},
      {7, 2147483647, "*******"},
      {11, -2147483648LL, "-2147483648"},
      {12, 2147483647, "  2147483647"},
      {19, kMax64, "9223372036854775807"},
      {18, kMax64, "******************"},
      {20, kMax64, " 9223372036854775807"},
      {20, kMin64, "-9223372036854775808"},
      {19, kMin64, "*******************"},
      {21, kMin64 + 1, " -9223372036854775807"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(int_field(c.width, c.value), c.expected) << "I" << c.width << " of " << c.value;
  }
}

TEST(IntField, EveryWidthAroundPowersOfTen) {
  // 10^k needs k+1 columns and -10^k one more; a column less gives asterisks.
  std::int64_t p = 1;
  // 10^18 is the largest power of ten in a signed 64-bit integer, and p is multiplied before its
  // use, so the last round does not overflow. For k = 3 the round expects 1000 in width 4,
  // asterisks in width 3, -1000 in width 5, asterisks in width 4, and 999 in width 4 with one
  // blank before it.
  for (int k = 0; k <= 18; ++k) {
    if (k > 0) p *= 10;
    const std::size_t n = static_cast<std::size_t>(k) + 1;
    const std::string digits = "1" + std::string(n - 1, '0');
    const int w = static_cast<int>(n);
    EXPECT_EQ(int_field(w, p), digits);
    // For k = 0 the narrower field would have no columns at all.
    if (k > 0) {
      EXPECT_EQ(int_field(w - 1, p), std::string(n - 1, '*')) << "10^" << k;
    }
    EXPECT_EQ(int_field(w + 1, -p), "-" + digits);
    EXPECT_EQ(int_field(w, -p), std::string(n, '*')) << "-10^" << k;
    // For k = 0 the value below is 0, which still prints one digit and so does not follow the
    // pattern of a blank and nines.
    if (k > 0) {
      EXPECT_EQ(int_field(w, p - 1), " " + std::string(n - 1, '9')) << "10^" << k << " - 1";
    }
  }
}

// The fraction lies between 0.1 and 1, so the exponent is one more than in the usual scientific
// form: 1e99 is 0.1 times 10^100. An exponent of three digits pushes out the letter E and keeps
// its sign, which keeps the field at four exponent places. Zero has exponent +00, and negative
// zero prints without a sign.
TEST(E16, HandPickedValues) {
  struct Case {
    double value;
    const char* expected;
  };
  //                              1234567890123456
  const Case cases[] = {
      {0.0,                      "  0.00000000E+00"},
      {-0.0,                     "  0.00000000E+00"},
      {1.0,                      "  0.10000000E+01"},
      {-1.0,                     " -0.10000000E+01"},
      {0.5,                      "  0.50000000E+00"},
      {-0.0005,                  " -0.50000000E-03"},
      {0.12345678,               "  0.12345678E+00"},
      {123.0,                    "  0.12300000E+03"},
      {0.1,                      "  0.10000000E+00"},
      {1e-5,                     "  0.10000000E-04"},
      {1e99,                     "  0.10000000+100"},
      {9.9e98,                   "  0.99000000E+99"},
      {1e-99,                    "  0.10000000E-98"},
      {1e-100,                   "  0.10000000E-99"},
      {1e-101,                   "  0.10000000-100"},
      {1e150,                    "  0.10000000+151"},
      {-1e150,                   " -0.10000000+151"},
      {1e-150,                   "  0.10000000-149"},
      {1.7976931348623157e308, "  0.17976931+309"},
      {-1.7976931348623157e308, " -0.17976931+309"},
      // Normal and subnormal ends of the range.
      {2.2250738585072014e-308, "  0.22250739-307"},
      {2.2250738585072009e-308, "  0.22250739-307"},
      {4.9406564584124654e-324, "  0.49406565-323"},
      {-4.9406564584124654e-324, " -0.49406565-323"},
      {9.8813129168249309e-324, "  0.98813129-323"},
      {1.4821969375237396e-323, "  0.14821969-322"},
      {1e-310,                   "  0.10000000-309"},
      {1.2345678901234e-315,      "  0.12345679-314"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e16(c.value), c.expected) << c.value;
  }
}

// Several cases tell this rule from rounding half to even: 12345678.5 has the digits 12345678|5
// and must end in 9, where half to even would keep the 8. In 99999999.5 the carry runs through all
// eight digits, so the fraction becomes 0.10000000 and the exponent goes from 8 to 9.
TEST(E16, ExactTiesRoundAwayFromZero) {
  // Nine significant digits ending in 5 that a double holds exactly: the
  // decimal digits sit exactly on the half-way point.
  struct Case {
    double value;
    const char* expected;
  };
  //                              1234567890123456
  const Case cases[] = {
      {12345678.5,               "  0.12345679E+08"},
      {-12345678.5,              " -0.12345679E+08"},
      {123456785.0,              "  0.12345679E+09"},
      {-123456785.0,             " -0.12345679E+09"},
      {100000005.0,              "  0.10000001E+09"},
      {100000015.0,              "  0.10000002E+09"},
      {1234567.25,               "  0.12345673E+07"},
      {123456.125,               "  0.12345613E+06"},
      {12345.0625,               "  0.12345063E+05"},
      {-12345.0625,              " -0.12345063E+05"},
      {0.0000152587890625,       "  0.15258789E-04"},  // 2^-16: ...890625 is below the half
      {1234567850000.0,          "  0.12345679E+13"},
      {12345678500000000.0,      "  0.12345679E+17"},
      // Ties whose rounding carries into a new exponent.
      {99999999.5,               "  0.10000000E+09"},
      {999999995.0,              "  0.10000000E+10"},
      {-999999995.0,             " -0.10000000E+10"},
      {9999999.75,               "  0.99999998E+07"},
      {1999999.75,               "  0.19999998E+07"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e16(c.value), c.expected) << c.value;
  }
}

// The step is tiny against the digits shown, about 2e-9 at 12345678.5, so only a conversion that
// takes the last bit of the double into account gets both sides right.
TEST(E16, NeighboursOfExactTies) {
  // One unit in the last place below a tie rounds down, one above rounds up.
  struct Case {
    double tie;
    const char* below;
    const char* above;
  };
  //                                  1234567890123456    1234567890123456
  const Case cases[] = {
      {12345678.5,                   "  0.12345678E+08", "  0.12345679E+08"},
      {123456785.0,                  "  0.12345678E+09", "  0.12345679E+09"},
      {1234567.25,                   "  0.12345672E+07", "  0.12345673E+07"},
      {12345.0625,                   "  0.12345062E+05", "  0.12345063E+05"},
      {99999999.5,                   "  0.99999999E+08", "  0.10000000E+09"},
      {999999995.0,                  "  0.99999999E+09", "  0.10000000E+10"},
      {1234567850000.0,              "  0.12345678E+13", "  0.12345679E+13"},
  };
  for (const Case& c : cases) {
    const double down = std::nextafter(c.tie, 0.0);
    // The second argument only sets the direction; as the ties are positive, twice the tie lies
    // above.
    const double up = std::nextafter(c.tie, 2 * c.tie);
    EXPECT_EQ(e16(down), c.below) << "below " << c.tie;
    EXPECT_EQ(e16(up), c.above) << "above " << c.tie;
    // Negative values must mirror the positive ones. Adding 2 skips the two leading blanks of the
    // literal, and " -" takes their place, so the expected field stays 16 columns wide.
    EXPECT_EQ(e16(-down), std::string(" -") + (c.below + 2)) << "below -" << c.tie;
    EXPECT_EQ(e16(-up), std::string(" -") + (c.above + 2)) << "above -" << c.tie;
  }
}

TEST(E16, ShortFormOnATieThatTheBinaryValueMisses) {
  // These print shortest as nine digits ending in 5, but the double beneath
  // lies just below or just above the half-way point:
  //   0.123456785 = 0.12345678499999999944...
  //   1.00000005  = 1.00000004999999991817...
  //   9.99999995  = 9.99999994999999941569...
  //   999999.995  = 999999.994999999995343...
  //   0.999999995 = 0.99999999500000003038...
  //   99.9999995  = 99.9999995000000012623...
  //   0.0999999995 = 0.0999999995000000058142...
  struct Case {
    double value;
    const char* expected;
  };
  //                              1234567890123456
  const Case cases[] = {
      {0.123456785,              "  0.12345678E+00"},
      {1.00000005,               "  0.10000000E+01"},
      {9.99999995,               "  0.99999999E+01"},
      {999999.995,               "  0.99999999E+06"},
      {0.999999995,              "  0.10000000E+01"},
      {-0.999999995,             " -0.10000000E+01"},
      {99.9999995,               "  0.10000000E+03"},
      {0.0999999995,             "  0.10000000E+00"},
      // Shortest forms past the tie decide on their own.
      {9.99999994999,            "  0.99999999E+01"},
      {9.99999995001,            "  0.10000000E+02"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e16(c.value), c.expected) << c.value;
  }
}

// Fills the stack below the caller with 'e': the exact path must read only
// the characters its conversion wrote, whatever lies next to them.
[[gnu::noinline]] void paint_stack_below() {
  // The function must not be inlined: its frame has to be given up on return, so that the calls
  // that follow build theirs over these bytes. The letter matters too, since C's %e conversion
  // writes it before the exponent, and a search running past the text would find one here.
  char junk[16384];
  std::memset(junk, 'e', sizeof junk);
  // The empty assembler statement takes the array's address and claims to touch memory; without it
  // the compiler could drop the memset, as nothing else reads the array.
  asm volatile("" : : "r"(junk) : "memory");
}

TEST(E16, ExactPathIgnoresWhatTheStackHeld) {
  struct Case {
    double value;
    int width, digits;
    const char* expected;
  };
  const Case cases[] = {
      {12345678.5, 16, 8, "  0.12345679E+08"},
      {-0.999999995, 16, 8, " -0.10000000E+01"},
      {4.9406564584124654e-324, 16, 8, "  0.49406565-323"},
      {-307801029.5, 24, 16, " -0.3078010295000000E+09"},
  };
  for (const Case& c : cases) {
    // Painted again for each case, because the calls of the case before have written over part of
    // the area.
    paint_stack_below();
    EXPECT_EQ(exp_field(c.width, c.digits, c.value), c.expected) << c.value;
  }
}

// An infinity or a NaN has no digits to show, so the field is filled as if the value did not fit,
// and the sign is lost.
TEST(E16, NotFiniteIsAsterisks) {
  const std::string stars(16, '*');
  EXPECT_EQ(e16(std::numeric_limits<double>::infinity()), stars);
  EXPECT_EQ(e16(-std::numeric_limits<double>::infinity()), stars);
  EXPECT_EQ(e16(std::numeric_limits<double>::quiet_NaN()), stars);
  EXPECT_EQ(e16(-std::numeric_limits<double>::quiet_NaN()), stars);
}

TEST(ExpField, WidthsAndDigits) {
  struct Case {
    int width, digits;
    double value;
    const char* expected;
  };
  const Case cases[] = {
      // The narrowest fields: sign, "0.", the digits and four exponent places.
      {14, 8, 0.5, "0.50000000E+00"},
      {13, 8, 0.5, "*************"},
      {15, 8, -0.5, "-0.50000000E+00"},
      {14, 8, -0.5, "**************"},
      {14, 8, 1e150, "0.10000000+151"},
      {14, 8, 0.0, "0.00000000E+00"},
      {14, 8, -0.0, "0.00000000E+00"},
      {12, 4, 2.5, "  0.2500E+01"},
      {12, 4, 0.123449999, "  0.1234E+00"},
      {12, 4, 0.12345, "  0.1235E+00"},  // 0.12345000000000000417...
      {12, 4, 9.9995, "  0.9999E+01"},   // 9.99949999999999938893...
      {12, 4, 99.995, "  0.1000E+03"},   // 99.9950000000000045474...
      {7, 1, 0.25, "0.3E+00"},
      {7, 1, 0.95, "0.9E+00"},  // 0.94999999999999995559...
      {7, 1, 9.5, "0.1E+02"},
      {24, 16, 0.1, "  0.1000000000000000E+00"},
      // Shortest form 9.17779705e-25, exact value 9.17779705000000076934...e-25:
      // sixteen digits see past the shortest form.
      {24, 16, 9.17779705e-25, "  0.9177797050000001E-24"},
      {24, 17, 0.1, " 0.10000000000000001E+00"},
      {28, 20, 0.1, "  0.10000000000000000555E+00"},
      {28, 20, 5e-324, "  0.49406564584124654418-323"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exp_field(c.width, c.digits, c.value), c.expected)
        << "E" << c.width << "." << c.digits << " of " << c.value;
  }
}

}  // namespace
