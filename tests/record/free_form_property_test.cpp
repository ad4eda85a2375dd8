// Free-form reads of a long generated file: the same values and the same
// record numbers must come out whatever the size of the stream buffer, so
// the refill and token-shifting paths are exercised on every kind of
// separator, record end and token length.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "record/in_stream.hpp"

namespace {

using record::InStream;
using record::Role;
using record::Target;

struct Slot {
  bool is_int;
  std::int32_t i;
  double r;
};

struct TargetPlan {
  bool is_int;
  std::size_t count;
};

struct ReadPlan {
  std::vector<TargetPlan> targets;
  std::vector<Slot> expected;  // one per variable, in order
  std::int64_t value_record;   // record of the last value
  std::int64_t next_record;    // record the stream stands in afterwards
};

struct Generated {
  std::string text;
  std::vector<ReadPlan> reads;
};

std::string real_token(std::mt19937_64& rng, double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  std::string t = b;
  const auto e = t.find('e');
  if (e != std::string::npos) {
    static const char letters[] = {'e', 'E', 'd', 'D'};
    t[e] = letters[rng() % 4];
  }
  return t;
}

double random_real(std::mt19937_64& rng) {
  switch (rng() % 4) {
    case 0: {  // any finite double, subnormals included
      for (;;) {
        const std::uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) return v;
      }
    }
    case 1:
      return std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
    case 2:
      return static_cast<double>(static_cast<std::int64_t>(rng() % 200001) - 100000);
    default:
      return std::uniform_real_distribution<double>(0.0, 1e6)(rng);
  }
}

Generated generate(std::uint64_t seed, int reads) {
  std::mt19937_64 rng(seed);
  static const char* const kSeparators[] = {" ", "  ", "\t", ",", " , ", ", ", "\t,\t", "\n", "\r\n", " \n", ",\n", "\t\r\n"};
  static const char* const kTrailers[] = {"", " 99 junk", ",,, x", " / 1 2", "\t1.5e", " ,", "  "};
  Generated g;
  std::int64_t line = 1;  // the record being written
  for (int n = 0; n < reads; ++n) {
    ReadPlan rs;
    const std::size_t nt = 1 + rng() % 4;
    for (std::size_t k = 0; k < nt; ++k) rs.targets.push_back({(rng() & 1) != 0, 1 + rng() % 6});
    std::vector<bool> kinds;
    for (const TargetPlan& t : rs.targets)
      for (std::size_t k = 0; k < t.count; ++k) kinds.push_back(t.is_int);

    // Blank records before the values are passed over.
    for (int b = static_cast<int>(rng() % 4) - 1; b > 0; --b) {
      g.text += (rng() & 1) ? " \t\n" : "\r\n";
      ++line;
    }
    std::size_t k = 0;
    while (k < kinds.size()) {
      const std::size_t left = kinds.size() - k;
      if (left >= 2 && rng() % 8 == 0) {
        // r*v with an integer v serves variables of both kinds.
        const std::size_t r = 2 + rng() % std::min<std::size_t>(left - 1, 4);
        const std::int32_t v = static_cast<std::int32_t>(rng() % 2001) - 1000;
        g.text += std::to_string(r) + "*" + std::to_string(v);
        for (std::size_t q = 0; q < r; ++q, ++k) rs.expected.push_back({kinds[k], v, static_cast<double>(v)});
      } else if (kinds[k]) {
        const std::int32_t v = static_cast<std::int32_t>(rng());
        g.text += (v >= 0 && rng() % 4 == 0) ? "+" + std::to_string(v) : std::to_string(v);
        rs.expected.push_back({true, v, 0});
        ++k;
      } else {
        const double v = random_real(rng);
        g.text += real_token(rng, v);
        rs.expected.push_back({false, 0, v});
        ++k;
      }
      rs.value_record = line;
      if (k < kinds.size()) {
        const std::string sep = kSeparators[rng() % (sizeof kSeparators / sizeof *kSeparators)];
        g.text += sep;
        if (sep.find('\n') != std::string::npos) ++line;
      }
    }
    // What follows the last value on its record is never read.
    g.text += kTrailers[rng() % (sizeof kTrailers / sizeof *kTrailers)];
    // The last record may lack its LF; it is a record all the same.
    if (n + 1 < reads || (rng() & 1)) g.text += (rng() & 1) ? "\n" : "\r\n";
    rs.next_record = ++line;
    g.reads.push_back(std::move(rs));
  }
  return g;
}

bool read_one(InStream& in, std::vector<Target>& t) {
  switch (t.size()) {
    case 1: return in.read_free({t[0]});
    case 2: return in.read_free({t[0], t[1]});
    case 3: return in.read_free({t[0], t[1], t[2]});
    case 4: return in.read_free({t[0], t[1], t[2], t[3]});
    default: throw std::logic_error("read_one: up to four targets");
  }
}

// Reads the whole file through a buffer of the given size and counts the
// reads that differ from what was generated.
int check(const Generated& g, std::size_t buffer) {
  InStream in(Role::PRX, buffer);
  in.attach_text(g.text, "generated.prx");
  int bad = 0;
  for (std::size_t n = 0; n < g.reads.size(); ++n) {
    const ReadPlan& rs = g.reads[n];
    std::vector<std::vector<std::int32_t>> ints;
    std::vector<std::vector<double>> reals;
    ints.reserve(rs.targets.size());
    reals.reserve(rs.targets.size());
    std::vector<Target> targets;
    for (const TargetPlan& t : rs.targets) {
      if (t.is_int) {
        ints.emplace_back(t.count, 0);
        targets.emplace_back(std::span<std::int32_t>(ints.back()));
      } else {
        reals.emplace_back(t.count, 0.0);
        targets.emplace_back(std::span<double>(reals.back()));
      }
    }
    const bool ok = read_one(in, targets);
    std::vector<Slot> got;
    std::size_t ii = 0, ri = 0;
    for (const TargetPlan& t : rs.targets) {
      if (t.is_int) {
        for (const std::int32_t v : ints[ii++]) got.push_back({true, v, 0});
      } else {
        for (const double v : reals[ri++]) got.push_back({false, 0, v});
      }
    }
    bool same = ok && got.size() == rs.expected.size() && in.value_record() == rs.value_record &&
                in.record() == rs.next_record;
    for (std::size_t k = 0; same && k < got.size(); ++k) {
      same = got[k].is_int ? got[k].i == rs.expected[k].i
                           : std::memcmp(&got[k].r, &rs.expected[k].r, sizeof(double)) == 0;
    }
    if (!same) {
      ADD_FAILURE() << "buffer " << buffer << ", read " << n + 1 << ": value record " << in.value_record()
                    << " (want " << rs.value_record << "), next record " << in.record() << " (want "
                    << rs.next_record << ")";
      if (++bad == 5) return bad;
    }
  }
  // Only blanks or nothing are left: an end-aware read meets the end.
  std::int32_t y = -1;
  if (in.read_free({y}, true) || y != -1) {
    ADD_FAILURE() << "buffer " << buffer << ": a value after the last read";
    ++bad;
  }
  return bad;
}

TEST(FreeFormProperty, SameValuesAndRecordsWhateverTheBuffer) {
  const Generated g = generate(4711, 4000);
  ASSERT_GT(g.text.size(), 100000u);
  // The longest token is 24 characters ("-2.2250738585072014e-308"); a
  // 25-byte buffer holds it with its CR but not its LF.
  for (const std::size_t buffer : {std::size_t{1} << 18, std::size_t{64}, std::size_t{32}, std::size_t{25}}) {
    EXPECT_EQ(check(g, buffer), 0) << "buffer " << buffer;
  }
}

TEST(FreeFormProperty, SmallFilesThroughTinyBuffers) {
  for (const std::uint64_t seed : {1, 2, 3, 4, 5, 6, 7, 8}) {
    const Generated g = generate(seed, 40);
    for (const std::size_t buffer : {std::size_t{25}, std::size_t{26}, std::size_t{27}, std::size_t{31}}) {
      EXPECT_EQ(check(g, buffer), 0) << "seed " << seed << ", buffer " << buffer;
    }
  }
}

}  // namespace
