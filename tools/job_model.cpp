#include "job_model.hpp"

#include "job/workspace.hpp"
#include "matrices/triangle.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <string_view>

namespace bench {

namespace {

std::uint64_t splitmix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Cell (i, j), j <= i, of locations numbered from 0.
std::size_t cell(std::size_t i, std::size_t j) {
  return matrices::cell(static_cast<std::int64_t>(i) + 1, static_cast<std::int64_t>(j) + 1);
}

// Longer text is cut at 8 characters and shorter text keeps blanks at the end, so "1991" becomes
// "1991" and four blanks.
record::Name make_name(std::string_view text) {
  record::Name n;
  n.fill(' ');
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 8), n.begin());
  return n;
}

// to_chars writes no terminating zero, so the end of the number is r.ptr. A 64-bit value needs at
// most 20 characters with its sign.
void append_int(std::string& out, std::int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

// The match is exact, case included. On false, out keeps the value it had.
bool parse_elimination(const std::string& text, Elimination& out) {
  if (text == "none") out = Elimination::None;
  else if (text == "few") out = Elimination::Few;
  else if (text == "half") out = Elimination::Half;
  else return false;
  return true;
}

const char* elimination_name(Elimination e) {
  switch (e) {
    case Elimination::None: return "none";
    case Elimination::Few: return "few";
    case Elimination::Half: return "half";
  }
  return "?";
}

std::int32_t max_genotypes(std::int32_t maxl, std::int32_t years) {
  return static_cast<std::int32_t>(matrices::present_workspace().az - 1 - years - 2 * std::int64_t{maxl});
}

bool fits_present_workspace(const JobShape& shape) {
  return matrices::fits(matrices::needs(matrices::dimensions(shape.years, shape.maxl, shape.genotypes, 1, shape.years)),
                   matrices::present_workspace());
}

// The first argument is a stream number, different for each purpose, so that the two coordinates
// of a location, say, do not come out equal. The order of the arguments matters: a swapped pair
// gives another draw. Renumbering a stream changes the job that a given seed produces.
std::uint64_t JobModel::hash(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) const {
  return splitmix(splitmix(splitmix(splitmix(shape_.seed ^ a) ^ b) ^ c) ^ d);
}

// The product is formed in 32 bits before it is halved, which holds up to 46340 locations. For 681
// locations the triangle has 681 * 682 / 2 = 232221 cells.
JobModel::JobModel(const JobShape& shape)
    : shape_(shape), ntm_(shape.maxl * (shape.maxl + 1) / 2) {
  const std::size_t L = static_cast<std::size_t>(shape.maxl);
  kind_.assign(L, Kind::Core);
  start_.assign(L, 1);
  partial_.assign(L, 1.0);
  x_.resize(L);
  y_.resize(L);
  for (std::size_t i = 0; i < L; ++i) {
    x_[i] = unit(hash(1, i, 0, 0));
    y_[i] = unit(hash(2, i, 0, 0));
  }

  // The locations that are not core ones stand at random places among them.
  std::vector<std::size_t> order(L);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // A Fisher-Yates shuffle: place k - 1 is swapped with one of the places 0 to k - 1. Taking
  // locations from the front of order then never picks one twice.
  for (std::size_t k = L; k > 1; --k) std::swap(order[k - 1], order[hash(3, k, 0, 0) % k]);
  std::size_t next = 0;
  if (shape.mode == Elimination::Few) {
    // At most a quarter of the locations are newcomers, 170 of 681. Each year takes 2 to 5 until
    // the cap cuts the last group short, and the years after that have none. With fewer than 4
    // locations there are no newcomers at all.
    const std::size_t cap = L / 4;
    for (int t = 1; t <= shape.years && next < cap; ++t) {
      const std::size_t k = std::min<std::size_t>(2 + hash(4, static_cast<std::uint64_t>(t), 0, 0) % 4, cap - next);
      for (std::size_t n = 0; n < k; ++n, ++next) {
        const std::size_t i = order[next];
        kind_[i] = Kind::Newcomer;
        start_[i] = t;
        partial_[i] = 0.3 + 0.4 * unit(hash(5, i, 0, 0));
      }
    }
  } else if (shape.mode == Elimination::Half) {
    // Rounding down leaves at least one core location, even when there is only one location.
    // start_ stays 1 for satellites.
    for (; next < L / 2; ++next) {
      const std::size_t i = order[next];
      kind_[i] = Kind::Satellite;
      partial_[i] = 0.2 + 0.55 * unit(hash(5, i, 0, 0));
    }
  }

  anchor_ = static_cast<std::size_t>(std::find(kind_.begin(), kind_.end(), Kind::Core) - kind_.begin());
  // The reverse search counts from the end: with 5 locations and the last core one at index 3 it
  // gives 1, and 5 - 1 - 1 = 3.
  far_ = L - 1 - static_cast<std::size_t>(std::find(kind_.rbegin(), kind_.rend(), Kind::Core) - kind_.rbegin());

  PII_.assign(static_cast<std::size_t>(ntm_), 0.0);
  EII_.assign(static_cast<std::size_t>(ntm_), 0);
  ZII_.assign(static_cast<std::size_t>(ntm_), 0);
  KII_.assign(static_cast<std::size_t>(ntm_), 0);

  // Names in the style of the place names a trial network uses.
  static constexpr const char* kSyl[] = {"war", "ra", "bin", "gul", "mo", "ree", "nar", "ka", "tal",
                                         "wa",  "lin", "don", "bo", "yan", "cor", "mil", "kel", "ta"};
  constexpr std::size_t nsyl = sizeof kSyl / sizeof kSyl[0];
  for (std::size_t i = 0; i < L; ++i) {
    std::string s;
    const std::uint64_t h = hash(6, i, 0, 0);
    for (int k = 0; k < 3; ++k) s += kSyl[(h >> (8 * k)) % nsyl];
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    // The location's number makes each of the 8 characters unique.
    const std::string number = std::to_string(i);
    // The letters give way to the digits: "Wargulmo" with number 680 is cut to 5 letters and
    // becomes "Wargu680". The digits must survive whole, since two locations can draw the same
    // syllables.
    s.resize(std::min<std::size_t>(s.size(), std::max<std::size_t>(8 - number.size(), 3)));
    s += number;
    loc_names_.push_back(make_name(s));
  }
  for (int t = 1; t <= shape.years; ++t) year_names_.push_back(make_name(std::to_string(1990 + t)));
}

bool JobModel::takes_part(std::size_t i, int t) const {
  switch (kind_[i]) {
    case Kind::Core: return true;
    case Kind::Newcomer: return t >= start_[i];
    case Kind::Satellite: return t == 1;
  }
  return false;
}

// The order of the tests matters. Two settled locations are accepted before the far_ test, so the
// last core location still compares with the other core ones.
bool JobModel::compares(std::size_t i, std::size_t j, int t) const {
  if (!takes_part(i, t) || !takes_part(j, t)) return false;
  const bool si = kind_[i] == Kind::Satellite, sj = kind_[j] == Kind::Satellite;
  if (si && sj) return false;
  const bool ni = kind_[i] == Kind::Newcomer && start_[i] == t;
  const bool nj = kind_[j] == Kind::Newcomer && start_[j] == t;
  if (!si && !sj && !ni && !nj) return true;
  // The first core location shares checks with every location, so that none
  // of the partial ones is left without any comparison,
  if (i == anchor_ || j == anchor_) return true;
  // and the last one with none of them, so that every partial one keeps an
  // empty cell with a location that stays, whatever the draw.
  if (i == far_ || j == far_) return false;
  // When both are newcomers of this year their chances multiply: 0.5 and 0.4 give 0.2. The smaller
  // index goes first in the hash, so (i, j) and (j, i) get the same answer.
  const double p = (si || ni ? partial_[i] : 1.0) * (sj || nj ? partial_[j] : 1.0);
  return unit(hash(7, std::min(i, j), std::max(i, j), static_cast<std::uint64_t>(t))) < p;
}

void JobModel::next_year() {
  const int t = ++year_;
  const std::size_t L = static_cast<std::size_t>(shape_.maxl);
  // With 0 genotypes the counts are drawn as if there were one, so a cell with a comparison still
  // gets a count above 0.
  const std::int64_t G = std::max<std::int32_t>(shape_.genotypes, 1);
  auto uniform = [](std::uint64_t h, std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(h % static_cast<std::uint64_t>(hi - lo + 1));
  };
  // 0 marks a location not trialled this year, and the pair loop below relies on it to skip such
  // locations.
  std::vector<std::int32_t> trials(L, 0);
  for (std::size_t i = 0; i < L; ++i) {
    if (!takes_part(i, t)) continue;
    const double u = unit(hash(8, i, static_cast<std::uint64_t>(t), 0));
    // One trial in about 70% of the cases, two in 20% and three in 10%.
    trials[i] = 1 + (u < 0.3) + (u < 0.1);
    const std::int64_t genotypes = uniform(hash(9, i, static_cast<std::uint64_t>(t), 0), std::min<std::int64_t>(40, G), G);
    const std::size_t d = cell(i, i);
    KII_[d] += 1;
    EII_[d] += static_cast<std::int32_t>(genotypes);
    ZII_[d] += trials[i];
    PII_[d] += static_cast<double>(genotypes) * (1.6 + 0.8 * unit(hash(10, i, static_cast<std::uint64_t>(t), 0)));
  }
  for (std::size_t i = 1; i < L; ++i) {
    if (trials[i] == 0) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (trials[j] == 0 || !compares(i, j, t)) continue;
      const std::uint64_t h = hash(11, i, j, static_cast<std::uint64_t>(t));
      const bool partial = (kind_[i] != Kind::Core && start_[i] == t) || (kind_[j] != Kind::Core && start_[j] == t) ||
                           kind_[i] == Kind::Satellite || kind_[j] == Kind::Satellite;
      // Both bounds are capped by G so that the low one never passes the high one. With 5
      // genotypes a partial pair draws 2 to 5, and an established pair gets exactly 5.
      const std::int64_t common = partial ? uniform(h, std::min<std::int64_t>(2, G), std::min<std::int64_t>(12, G))
                                          : uniform(h, std::min<std::int64_t>(15, G), std::min<std::int64_t>(60, G));
      const double dist = std::hypot(x_[i] - x_[j], y_[i] - y_[j]);
      // Positions are fixed, so a pair's distance part repeats every year and only the noise of up
      // to 0.15 either way changes. At distance 0.35 the part without noise is about 0.45. Hashing
      // h again keeps the noise from following the common count drawn from h.
      const double z = 0.12 + 0.9 * std::exp(-dist / 0.35) + 0.3 * (unit(splitmix(h)) - 0.5);
      const std::size_t c = cell(i, j);
      KII_[c] += 1;
      EII_[c] += static_cast<std::int32_t>(common);
      ZII_[c] += trials[i] * trials[j];
      // The sum is weighted by the common genotypes, so PII divided by EII gives the weighted mean
      // z of the cell.
      PII_[c] += static_cast<double>(common) * z;
    }
  }
}

// Each cell below the diagonal counts for both of its locations, and the diagonal is left out.
// Cells (1,0) = 2, (2,0) = 3 and (2,1) = 4 give 5, 6 and 7.
std::vector<std::int32_t> JobModel::marginal(const std::vector<std::int32_t>& T) const {
  const std::size_t L = static_cast<std::size_t>(shape_.maxl);
  std::vector<std::int64_t> m(L, 0);
  for (std::size_t i = 1; i < L; ++i)
    for (std::size_t j = 0; j < i; ++j) {
      m[i] += T[cell(i, j)];
      m[j] += T[cell(i, j)];
    }
  return std::vector<std::int32_t>(m.begin(), m.end());
}

std::int32_t JobModel::expected_with_comparisons() const {
  const auto y = marginal(KII_);
  return static_cast<std::int32_t>(std::count_if(y.begin(), y.end(), [](std::int32_t v) { return v != 0; }));
}

std::int32_t JobModel::expected_eliminated() const {
  std::int32_t n = 0;
  for (std::size_t i = 0; i < kind_.size(); ++i) {
    // Satellites count in every block, newcomers only in the block of the year they join.
    if (kind_[i] == Kind::Satellite) ++n;
    if (kind_[i] == Kind::Newcomer && start_[i] == year_) ++n;
  }
  return n;
}

std::string JobModel::prx_head() const {
  std::string s;
  for (std::int64_t v : {shape_.years, shape_.maxl, shape_.genotypes, 1, shape_.years}) {
    append_int(s, v);
    s += ' ';
  }
  // Turns the blank after the fifth number into the line end.
  s.back() = '\n';
  // Weighted averages of z values, back to correlations, then to SEDs.
  s += "     W     R     C     Z\n";
  return s;
}

void JobModel::append_pii_rows(std::string& out) const {
  const std::size_t L = static_cast<std::size_t>(shape_.maxl);
  char buf[40];
  for (std::size_t i = 0; i < L; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      const std::size_t c = cell(i, j);
      const double v = PII_[c];
      // Mostly plain decimals, one value in eight in E form, as files that
      // went through more than one program look.
      std::to_chars_result r;
      // The choice depends on cell and year alone, so printing the same block twice gives the same
      // text.
      if ((hash(12, c, static_cast<std::uint64_t>(year_), 0) & 7) == 0) {
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 7);
        std::replace(buf, r.ptr, 'e', 'E');
      } else {
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
      }
      if (j > 0) out += ' ';
      out.append(buf, r.ptr);
    }
    out += '\n';
  }
}

void JobModel::append_count_rows(std::string& out, const std::vector<std::int32_t>& T) const {
  const std::size_t L = static_cast<std::size_t>(shape_.maxl);
  const auto m = marginal(T);
  for (std::size_t i = 0; i < L; ++i) {
    // The marginal leads the row but excludes the diagonal cell that ends it, so it cannot be
    // checked by adding up the row.
    append_int(out, m[i]);
    for (std::size_t j = 0; j <= i; ++j) {
      out += ' ';
      append_int(out, T[cell(i, j)]);
    }
    out += '\n';
  }
}

// Appends without clearing out. The order PII, EII, ZII, KII is part of the format, as the rows
// carry no labels.
void JobModel::append_block(std::string& out) const {
  append_int(out, year_);
  out += '\n';
  append_pii_rows(out);
  append_count_rows(out, EII_);
  append_count_rows(out, ZII_);
  append_count_rows(out, KII_);
}

std::string JobModel::naq_text() const {
  std::string s = "Synthetic trial: ";
  s += std::to_string(shape_.maxl) + " locations, " + std::to_string(shape_.years) + " years, " +
       elimination_name(shape_.mode);
  s.resize(std::min<std::size_t>(s.size(), 50));
  s += '\n';
  s += std::to_string(shape_.years) + " " + std::to_string(shape_.maxl) + " " + std::to_string(shape_.genotypes) + "\n";
  // Name records without the trailing blanks, as an editor leaves them.
  auto add = [&s](const record::Name& n) {
    std::string_view v(n.data(), n.size());
    // For an all-blank name the search returns npos, and adding 1 wraps to 0, which gives an empty
    // line.
    s.append(v.substr(0, v.find_last_not_of(' ') + 1)).append("\n");
  };
  for (const auto& n : year_names_) add(n);
  for (const auto& n : loc_names_) add(n);
  for (std::int32_t g = 1; g <= shape_.genotypes; ++g) s += "Line" + std::to_string(g) + "\n";
  return s;
}

}  // namespace bench
