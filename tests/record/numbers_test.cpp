// The number text of every build: the shortest, fixed and general forms are
// compared with the C++ library's own conversions of this (native) build over
// tables of edge cases and many random values, and checked against literal
// texts worked out by hand; reals read back to what was written.

#include "record/numbers.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// write_shortest gets no end pointer, so kMaxNumberText must be enough for the longest text of any
// double it is given. The string is cut where the returned value says the text ends; no
// terminating zero is relied on.
std::string shortest(double v) {
  char buf[record::kMaxNumberText];
  return std::string(buf, record::write_shortest(buf, v));
}

// to_chars without a format or precision gives the shortest text that reads back to the same
// double, which is the reference for shortest(). Its longest result, such as
// -1.7976931348623157e+308, has 24 characters, so 64 are enough and the error code is not looked
// at.
std::string library_shortest(double v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// A null end means the text did not fit. It becomes a visible marker instead of a string built
// from a null pointer, and library_format uses the same marker, so both sides compare as plain
// text. The largest double has 309 digits before the point, which leaves room for the 17 decimals
// used below.
std::string fixed(double v, int decimals) {
  char buf[400];
  char* const end = record::write_fixed(buf, buf + sizeof buf, v, decimals);
  return end ? std::string(buf, end) : std::string("(no room)");
}

std::string general(double v, int digits) {
  char buf[400];
  char* const end = record::write_general(buf, buf + sizeof buf, v, digits);
  return end ? std::string(buf, end) : std::string("(no room)");
}

std::string library_format(double v, std::chars_format f, int precision) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, f, precision);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("(no room)");
}

// Doubles that sit on the edges of the two forms and of the digit counts:
// powers of ten and their neighbours, whole numbers around 2^53 and beyond,
// the smallest and largest values, values with 15 to 17 digits.
std::vector<double> edge_values() {
  // Several values come as neighbours on a border: 2.2250738585072014e-308 is the smallest normal
  // double and the next one down is subnormal; from 2^53 = 9007199254740992 on, doubles are 2
  // apart instead of 1; 1e23 lies exactly halfway between two doubles.
  std::vector<double> v = {0.0,
                           -0.0,
                           1.0,
                           0.1,
                           0.3,
                           2.0 / 3.0,
                           123456.0,
                           1234567.0,
                           0.000123,
                           5e-324,
                           -5e-324,
                           2.2250738585072014e-308,
                           2.2250738585072009e-308,
                           1.7976931348623157e308,
                           -1.7976931348623157e308,
                           9007199254740991.0,
                           9007199254740992.0,
                           9007199254740994.0,
                           18446744073709551616.0,
                           1.2345678901234567e19,
                           9.999999999999999e22,
                           1e23,
                           0.30000000000000004,
                           123456789012345680.0,
                           4.35,
                           1.5e300,
                           6.02214076e23};
  for (int e = -325; e <= 308; ++e) {
    const double p = std::pow(10.0, e);
    // 10^-325 and 10^-324 are less than half the smallest double, 5e-324, and round to 0, so the
    // first power kept is 10^-323.
    if (p == 0.0 || !std::isfinite(p)) continue;
    // The multiples can overflow where p itself does not: at e = 308, 2 * p is infinite and
    // dropped, while 1.5 * p = 1.5e308 stays.
    for (double x : {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p), 2 * p, 5 * p, 1.5 * p, 9.5 * p, -p}) {
      if (std::isfinite(x)) v.push_back(x);
    }
  }
  // The doubles just below a power of two are half as far apart as those just above it, so the two
  // neighbours test uneven spacing. The range crosses 2^53, above which every double is a whole
  // number.
  for (int b = 40; b <= 80; ++b) {
    const double p = std::ldexp(1.0, b);
    v.push_back(p);
    v.push_back(std::nextafter(p, 0.0));
    v.push_back(std::nextafter(p, 2 * p));
    v.push_back(p * 3);
  }
  return v;
}

// The shorter of the two forms is taken: 100000 needs six characters but 1e+05 only five, while
// 10000 and 1e+04 tie at five and stay fixed. Likewise 0.001 ties with 1e-03, but 0.0001 loses to
// 1e-04. The literal 9007199254740993 is no double; it is rounded to 9007199254740992 before the
// call.
TEST(Shortest, LiteralTexts) {
  struct Case {
    double value;
    const char* expected;
  };
  // Fixed form wins ties of length; a whole number written in full shows its
  // exact digits.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {10000.0, "10000"},
      {100000.0, "1e+05"},
      {123456.0, "123456"},
      {0.001, "0.001"},
      {0.0001, "1e-04"},
      {0.000123, "0.000123"},
      {1.5e-7, "1.5e-07"},
      {1e22, "1e+22"},
      {1.5e300, "1.5e+300"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.30000000000000004, "0.30000000000000004"},
      {18446744073709551616.0, "18446744073709551616"},
      {1.2345678901234567e19, "12345678901234567168"},
      {9007199254740993.0, "9007199254740992"},
      {-1234.5678, "-1234.5678"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortest(c.value), c.expected) << c.expected;
}

TEST(Shortest, SameAsTheLibraryOnEdgeCases) {
  for (double v : edge_values()) ASSERT_EQ(shortest(v), library_shortest(v)) << library_shortest(v);
}

TEST(Shortest, SameAsTheLibraryOnRandomDoubles) {
  // A fixed seed makes a failing run repeatable with the same library. The loop gives up after ten
  // mismatches so that a broken conversion does not flood the log.
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> scale(-30, 30);
  int mismatches = 0;
  for (int k = 0; k < 300000 && mismatches < 10; ++k) {
    double v;
    switch (k % 3) {
      case 0: v = std::bit_cast<double>(rng()); break;  // any bit pattern
      case 1: v = unit(rng) * std::pow(10.0, scale(rng)); break;  // the magnitudes of a trial
      // k leaves remainder 2 when divided by 3 here, so k % 9 is 2, 5 or 8 and the whole number is
      // divided by 10^2, 10^5 or 10^8.
      default: v = std::round(unit(rng) * 1e6) / std::pow(10.0, k % 9); break;  // few digits
    }
    // Random bit patterns also give infinities and NaNs, which are left out of the comparison.
    if (!std::isfinite(v)) continue;
    const std::string ours = shortest(v), theirs = library_shortest(v);
    if (ours != theirs) {
      ++mismatches;
      ADD_FAILURE() << "ours " << ours << ", library " << theirs;
    }
  }
}

TEST(FixedAndGeneral, LiteralTexts) {
  struct Case {
    double value;
    int precision;
    const char* fixed;
    const char* general;
  };
  // General form turns to an exponent when the decimal exponent is below -4 or not below the
  // precision: 1234.5 has exponent 3 with 2 digits, giving 1.2e+03, and 0.000012346 has exponent
  // -5. 100 has exponent 2 with 3 digits and stays fixed. General form also drops trailing zeros,
  // which fixed form keeps, as in 100.000.
  const Case cases[] = {
      {2.5, 0, "2", "2"},  // 0 digits of general are taken as 1; exact ties to even
      {0.125, 2, "0.12", "0.12"},
      {1.0 / 3.0, 3, "0.333", "0.333"},
      {1234.5, 2, "1234.50", "1.2e+03"},
      {0.000012346, 4, "0.0000", "1.235e-05"},
      {-0.5, 1, "-0.5", "-0.5"},
      {0.1, 20, "0.10000000000000000555", "0.10000000000000000555"},
      {100.0, 3, "100.000", "100"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixed(c.value, c.precision), c.fixed) << c.value;
    EXPECT_EQ(general(c.value, c.precision), c.general) << c.value;
  }
  // 1e300 has 301 digits before the point; the point and three decimals add 4.
  EXPECT_EQ(fixed(1e300, 3).size(), 301u + 4u);
  char small[4];
  // 12345 needs five characters and the buffer has four, so the writer must report this with null.
  EXPECT_EQ(record::write_fixed(small, small + sizeof small, 12345.0, 0), nullptr);
}

TEST(FixedAndGeneral, SameAsTheLibrary) {
  std::vector<double> values = edge_values();
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // The exponents run from -20 to 19, with either sign of the value.
  for (int k = 0; k < 20000; ++k) values.push_back(unit(rng) * std::pow(10.0, static_cast<int>(rng() % 40) - 20));
  for (double v : values) {
    // Precision 0 covers the rule that general form takes it as 1 digit; 17 digits are enough to
    // tell any two doubles apart.
    for (int p : {0, 1, 2, 3, 4, 6, 8, 17}) {
      // The length of a fixed text grows with the value, so that form is compared only below
      // 1e100; general form is compared at every magnitude.
      if (std::fabs(v) < 1e100) {
        ASSERT_EQ(fixed(v, p), library_format(v, std::chars_format::fixed, p)) << v << ' ' << p;
      }
      ASSERT_EQ(general(v, p), library_format(v, std::chars_format::general, p)) << v << ' ' << p;
    }
  }
}

TEST(Integers, LiteralTexts) {
  struct Case {
    std::int64_t value;
    const char* expected;
  };
  // The smallest 64-bit value has no positive counterpart in its type, so a writer that simply
  // negates it would overflow. Its text, at 20 characters with the sign, is also the longest an
  // integer can have.
  const Case cases[] = {{0, "0"}, {7, "7"}, {-7, "-7"}, {2147483647, "2147483647"},
                        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"}};
  for (const Case& c : cases) {
    char buf[record::kMaxNumberText];
    EXPECT_EQ(std::string(buf, record::write_int(buf, c.value)), c.expected);
  }
}

TEST(ParseReal, ReadsBackWhatIsWrittenInEveryForm) {
  // Each value in the shortest form, in full 17-digit exponent form, with
  // a D exponent, and with a plus sign reads back to the same double.
  std::mt19937_64 rng(5);
  for (int k = 0; k < 100000; ++k) {
    const double v = std::bit_cast<double>(rng());
    if (!std::isfinite(v)) continue;
    // Precision 16 counts the digits after the point, so with the one before it there are 17,
    // enough to identify the double.
    std::string e17 = library_format(v, std::chars_format::scientific, 16);
    std::string d17 = e17;
    d17[d17.find('e')] = 'D';
    const std::string texts[] = {shortest(v), e17, d17, v >= 0 ? "+" + e17 : e17};
    for (const std::string& t : texts) {
      double got = 0;
      ASSERT_EQ(record::parse_real(t, got), record::Conversion::Ok) << t;
      // Comparing bits instead of values asks for the very same double and would also tell -0 from
      // 0, which == does not.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(v)) << t;
    }
  }
}

TEST(ParseReal, FormsAndRanges) {
  struct Case {
    const char* text;
    record::Conversion conversion;
    double value;
  };
  using record::Conversion;
  // The two ends of the range are treated differently: a value too large is OutOfRange, one too
  // small reads as 0 with Ok. The size is judged on the whole number, not the exponent alone:
  // 0.0000000001e-320 is 1e-330 and becomes 0. Names and hexadecimal forms known to C++ are
  // refused.
  const Case cases[] = {
      {"1.", Conversion::Ok, 1.0},
      {".5", Conversion::Ok, 0.5},
      {"-.5d1", Conversion::Ok, -5.0},
      {"2E-3", Conversion::Ok, 0.002},
      {"1e400", Conversion::OutOfRange, 0},
      {"-1D309", Conversion::OutOfRange, 0},
      {"1e-400", Conversion::Ok, 0.0},
      {"0.0000000001e-320", Conversion::Ok, 0.0},
      {"inf", Conversion::Unreadable, 0},
      {"nan", Conversion::Unreadable, 0},
      {"0x1p3", Conversion::Unreadable, 0},
      {"1e", Conversion::Unreadable, 0},
      {".", Conversion::Unreadable, 0},
      {"1.5.2", Conversion::Unreadable, 0},
  };
  for (const Case& c : cases) {
    // No case expects -99, so an Ok that leaves the result unset is noticed. After a failed
    // conversion the value is not checked.
    double got = -99;
    EXPECT_EQ(record::parse_real(c.text, got), c.conversion) << c.text;
    if (c.conversion == Conversion::Ok) {
      EXPECT_EQ(got, c.value) << c.text;
    }
  }
}

TEST(RoundExact, DigitsAndDecimalExponent) {
  struct Case {
    double value;
    int digits;
    const char* expected;
    int exp10;
  };
  // Exact ties go away from zero here, unlike in write_fixed: 2.5 to one digit gives 3, not 2. The
  // sign is dropped, and the exponent is that of the first digit, so 12345678.5 has 7. A carry
  // through all digits raises it: 99999999.5 becomes 10000000 with exponent 8. 0.123456785 is no
  // exact tie, as its double lies just below, so it rounds down.
  const Case cases[] = {
      {12345678.5, 8, "12345679", 7},
      {99999999.5, 8, "10000000", 8},
      {0.123456785, 8, "12345678", -1},
      {5e-324, 8, "49406565", -324},
      {1.7976931348623157e308, 17, "17976931348623157", 308},
      {0.1, 25, "1000000000000000055511151", -1},
      {2.5, 1, "3", 0},
      {-2.5, 1, "3", 0},
      // More digits than the exact expansion has: zeros after it.
      {0.5, 12, "500000000000", -1},
      {1024.0, 6, "102400", 3},
  };
  for (const Case& c : cases) {
    char d[48] = {};
    int e = 0;
    record::round_exact(c.value, c.digits, d, e);
    // The length comes from the requested digit count, so the text needs no terminating zero; the
    // largest count here is 25 of the 48 characters.
    EXPECT_EQ(std::string(d, static_cast<std::size_t>(c.digits)), c.expected) << c.value;
    EXPECT_EQ(e, c.exp10) << c.value;
  }
}

}  // namespace
