// En.d against an independent reference: glibc's printf with 800 digits
// prints the exact decimal expansion of a double (a double has at most 767
// significant digits), and the reference rounds half away from zero on those
// digits itself. The program takes two paths: a fast one that scales the
// double by a power of ten exactly in 128-bit integers, for up to 17 digits
// and the magnitudes whose scaling fits (about 1e-11 to 1e26 for eight
// digits), and an exact one that rounds the full decimal expansion, for the
// rest and for subnormals. The samples cover both paths, the edges between
// them and the half-way points of the last digit kept.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "record/fields.hpp"
#include "support/reference.hpp"

namespace {

using reference::expand;
using reference::Expansion;
using reference::exp_field;

std::string field(int width, int digits, double v) {
  char b[64];
  record::format_exp(b, width, digits, v);
  return std::string(b, static_cast<std::size_t>(width));
}

TEST(ExpReference, AgreesWithHandDerivedFields) {
  // The shared reference itself, checked on fields worked out by hand.
  EXPECT_EQ(exp_field(16, 8, 12345678.5), "  0.12345679E+08");
  EXPECT_EQ(exp_field(16, 8, 0.123456785), "  0.12345678E+00");
  EXPECT_EQ(exp_field(16, 8, -0.0005), " -0.50000000E-03");
  EXPECT_EQ(exp_field(16, 8, 1e150), "  0.10000000+151");
  EXPECT_EQ(exp_field(16, 8, 5e-324), "  0.49406565-323");
  EXPECT_EQ(exp_field(16, 8, -0.0), "  0.00000000E+00");
}

// Doubles of every kind: raw bit patterns (every exponent, subnormals),
// decimal-looking values over many magnitudes, and values built on and
// around half-way points of the eighth digit.
std::vector<double> sample(std::uint64_t seed, std::size_t n) {
  std::mt19937_64 rng(seed);
  std::vector<double> out;
  out.reserve(n);
  char buf[64];
  while (out.size() < n) {
    const unsigned kind = static_cast<unsigned>(rng() % 6);
    double v = 0;
    switch (kind) {
      case 0: {  // any bit pattern
        const std::uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        break;
      }
      case 1: {  // uniform mantissa, decimal exponent -330..310
        const double m = std::uniform_real_distribution<double>(1.0, 10.0)(rng);
        v = m * std::pow(10.0, static_cast<int>(rng() % 641) - 330);
        if (!std::isfinite(v)) continue;
        break;
      }
      case 2: {  // a nine-digit decimal ending in 5, read to the nearest double
        const long m = 100000000 + static_cast<long>(rng() % 900000000);
        const int e = static_cast<int>(rng() % 600) - 300;
        std::snprintf(buf, sizeof buf, "%ld5e%d", m / 10, e);
        v = std::strtod(buf, nullptr);
        break;
      }
      case 3: {  // an exact tie: an integer of nine to sixteen digits, 5 in the ninth place
        const int nd = 9 + static_cast<int>(rng() % 8);
        std::uint64_t p = 1;
        for (int i = 1; i < nd; ++i) p *= 10;
        std::uint64_t m = p + rng() % (9 * p);
        // ...5 followed by zeros up to nd digits, with the 5 in the ninth place.
        std::uint64_t tail = 1;
        for (int i = 9; i < nd; ++i) tail *= 10;
        m = (m / (10 * tail)) * (10 * tail) + 5 * tail;
        v = static_cast<double>(m);
        // Halving it gives dyadic fractions whose digits run on past the tie.
        if (rng() & 1) v = std::ldexp(v, -1 - static_cast<int>(rng() % 4));
        break;
      }
      case 4: {  // a value whose eight digits are all nines, near a carry
        const int e = static_cast<int>(rng() % 600) - 300;
        std::snprintf(buf, sizeof buf, "9.99999995%03de%d", static_cast<int>(rng() % 1000), e);
        v = std::strtod(buf, nullptr);
        break;
      }
      default: {  // small integers and halves
        v = static_cast<double>(static_cast<std::int64_t>(rng() % 2000000001) - 1000000000) / 2;
        break;
      }
    }
    if (rng() & 1) v = -v;
    // The neighbours of a value near a tie are just as interesting.
    if (kind >= 2 && kind <= 4) {
      out.push_back(std::nextafter(v, 0.0));
      out.push_back(std::nextafter(v, v < 0 ? -INFINITY : INFINITY));
    }
    out.push_back(v);
  }
  out.resize(n);
  return out;
}

TEST(ExpReference, E16_8MatchesTheExactReference) {
  const std::vector<double> values = sample(20240613, 200000);
  int failures = 0;
  for (const double v : values) {
    const std::string got = field(16, 8, v);
    const std::string want = exp_field(16, 8, v);
    if (got != want) {
      ADD_FAILURE() << std::hexfloat << v << std::defaultfloat << " (" << v << "): got \"" << got << "\", want \""
                    << want << "\"";
      if (++failures == 20) break;
    }
  }
}

TEST(ExpReference, SubnormalsMatchTheExactReference) {
  std::mt19937_64 rng(7);
  int failures = 0;
  for (int i = 0; i < 20000 && failures < 20; ++i) {
    const std::uint64_t bits = rng() & ((std::uint64_t{1} << 52) - 1);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (v == 0.0) continue;
    if (field(16, 8, v) != exp_field(16, 8, v)) {
      ADD_FAILURE() << std::hexfloat << v << ": got \"" << field(16, 8, v) << "\", want \""
                    << exp_field(16, 8, v) << "\"";
      ++failures;
    }
  }
}

TEST(ExpReference, OtherDigitCountsMatchTheExactReference) {
  // En.d beyond E16.8: every count of digits the fast path may decide
  // (1 to 17) and a few the exact path always takes.
  const std::vector<double> values = sample(99, 6000);
  std::vector<Expansion> exact;
  exact.reserve(values.size());
  for (const double v : values) exact.push_back(expand(v));
  for (int digits = 1; digits <= 20; ++digits) {
    const int width = digits + 8;
    int failures = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double v = values[i];
      const std::string got = field(width, digits, v);
      const std::string want = exp_field(width, digits, v, exact[i]);
      if (got != want) {
        ADD_FAILURE() << "E" << width << "." << digits << " of " << std::hexfloat << v << std::defaultfloat << " ("
                      << v << "): got \"" << got << "\", want \"" << want << "\"";
        if (++failures == 5) break;
      }
    }
  }
}

TEST(ExpReference, ExactTiesAtEveryDigitCount) {
  // Integers of digits+1 significant digits ending in 5 are exact ties for
  // En.d as long as the double holds them (below 2^53).
  std::mt19937_64 rng(3);
  for (int digits = 1; digits <= 15; ++digits) {
    std::uint64_t p = 1;
    for (int i = 0; i < digits; ++i) p *= 10;
    for (int i = 0; i < 300; ++i) {
      const std::uint64_t m = (p / 10 + rng() % (p - p / 10)) * 10 + 5;
      if (m >= (std::uint64_t{1} << 53)) continue;
      const double v = static_cast<double>(m);
      ASSERT_EQ(static_cast<std::uint64_t>(v), m);
      const int width = digits + 8;
      ASSERT_EQ(field(width, digits, v), exp_field(width, digits, v)) << "E" << width << "." << digits << " of " << m;
      ASSERT_EQ(field(width, digits, -v), exp_field(width, digits, -v)) << "E" << width << "." << digits << " of -" << m;
    }
  }
}

TEST(ExpReference, EdgesOfTheFastPathMatchTheExactReference) {
  // Where the 128-bit scaling stops fitting, the fast path must hand over
  // without a wrong digit: values and their neighbours on and around every
  // power of ten over the magnitudes where it starts and stops deciding,
  // for the digit counts the listings use and the largest it takes.
  std::vector<double> values;
  auto add = [&values](double v) { values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, INFINITY)}); };
  for (int e = -16; e <= 31; ++e)
    for (const double m : {1.0, 1.5, 2.5, 9.99999995, 5.00000005, 1.234567895}) add(m * std::pow(10.0, e));
  // The same range by powers of two, where the shifts change width.
  for (int b = -56; b <= 106; ++b) add(std::ldexp(1.0, b));
  for (const int digits : {6, 8, 16, 17, 18}) {
    const int width = digits + 8;
    int failures = 0;
    for (const double v : values) {
      const std::string got = field(width, digits, v);
      const std::string want = exp_field(width, digits, v);
      if (got != want) {
        ADD_FAILURE() << "E" << width << "." << digits << " of " << std::hexfloat << v << std::defaultfloat << " ("
                      << v << "): got \"" << got << "\", want \"" << want << "\"";
        if (++failures == 5) break;
      }
    }
  }
}

}  // namespace
