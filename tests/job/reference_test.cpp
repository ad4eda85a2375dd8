// Whole jobs generated in code, run through the program and through the
// plain second implementation in support/reference, whose three files the
// program's must equal byte for byte. The generated years hold every
// situation of the screening: locations without comparisons, eliminations
// one after another and chains of them, marginals in the file that are not
// the sums of the cells, a location whose y_com in the file is 0 although it
// has cells, one with a y_com but no cells, one whose g_com is too large to
// be taken, and so on; the test checks that they actually occurred. The
// warnings on standard error must name exactly the years in which the
// reference found empty cells between retained locations or non-empty cells
// of dropped ones, with their counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "support/reference.hpp"
#include "support/support.hpp"

namespace {

using testing_support::first_difference;
using testing_support::RunResult;
using testing_support::TempDir;

struct Rng {
  std::mt19937_64 engine;
  explicit Rng(std::uint64_t seed) : engine(seed) {}
  int below(int n) { return static_cast<int>(engine() % static_cast<std::uint64_t>(n)); }
  bool one_in(int n) { return below(n) == 0; }
  double uniform(double a, double b) { return a + (b - a) * static_cast<double>(engine() >> 11) * 0x1.0p-53; }
};

struct JobPlan {
  const char* what;
  int MAXY, MAXL, MAXG;
  std::vector<int> blocks;  // the year index of each block, in file order
  const char* options;      // the option record
  std::uint64_t seed;
  bool extremes = false;          // out-of-the-way values and counts
  bool demand_screening = false;  // every screening situation must occur
  int naq_location_delta = 0;     // a NAQ count that differs from the header
};

struct Inputs {
  std::string prx, naq;
};

std::string real_text(Rng& r, double v) {
  char b[64];
  const double a = std::fabs(v);
  if (a > 1e9 || (a != 0.0 && a < 1e-3)) {
    std::snprintf(b, sizeof b, "%.17E", v);
  } else if (r.one_in(40)) {
    std::snprintf(b, sizeof b, "%.9E", v);
    for (char* c = b; *c; ++c)
      if (*c == 'E') *c = 'D';
  } else {
    std::snprintf(b, sizeof b, "%.6f", v);
  }
  return b;
}

// A trial over the blocks of the plan. Each location is trialled in a year
// with probability 6 in 7; two locations trialled in the same year are
// compared in it (a few pairs are not); the matrices of a block hold the
// sums over that year and all earlier blocks. Some locations are special:
//   absent    - never trialled
//   sparse    - trialled every year but compared with a few partners only
//   zero_y    - compared with everyone, but its y_com in the file is 0
//   zero_y_sp - the same, sparse: taken once the marginals are recomputed
//   no_cells  - never trialled, but its y_com in the file is 3 (g_com 200000)
//   heavy     - many genotypes per comparison: g_com above 132000
//   bridge    - trialled every year with one genotype, compared with the
//               sparse locations (zero_y_sp included) but never with heavy
// In the first block the cells are 0 or 1. no_cells is counted in NLC and
// zero_y is not, but zero_y has a cell with every location trialled and
// no_cells with none: so a location trialled with all the others has a
// y_com of NLC - 1, not below the threshold, and one not compared with
// another falls below it. bridge misses heavy (never taken) and has the
// extra cell with zero_y_sp: it starts at the threshold and falls below it
// once zero_y_sp has been taken, which does not lower NLC - a chain.
Inputs generate(const JobPlan& s) {
  Rng r(s.seed);
  const int L = s.MAXL;
  const std::string options = std::string(s.options) + std::string(24, ' ');
  const bool z_values = options[23] == 'Z';
  const bool weighted = options[5] == 'W';
  enum Kind { normal, absent, sparse, zero_y, zero_y_sp, no_cells, heavy, bridge };
  std::vector<Kind> kind(static_cast<std::size_t>(L), normal);
  auto k = [&](int i) -> Kind& { return kind[static_cast<std::size_t>(i - 1)]; };
  if (L >= 20) {
    std::vector<int> order;
    for (int i = 1; i <= L; ++i) order.push_back(i);
    std::shuffle(order.begin(), order.end(), r.engine);
    std::size_t n = 0;
    k(order[n++]) = zero_y;
    k(order[n++]) = zero_y_sp;
    k(order[n++]) = no_cells;
    k(order[n++]) = heavy;
    k(order[n++]) = bridge;
    for (int a = 0; a < 2; ++a) k(order[n++]) = absent;
    for (int a = 0; a < L / 25 + 1; ++a) k(order[n++]) = sparse;
  }
  auto is_sparse = [&](int i) { return k(i) == sparse || k(i) == zero_y_sp; };
  std::vector<std::vector<char>> partner(static_cast<std::size_t>(L + 1), std::vector<char>(static_cast<std::size_t>(L + 1), 0));
  auto pair_up = [&](int i, int j) {
    partner[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = 1;
    partner[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = 1;
  };
  for (int i = 1; i <= L; ++i)
    if (is_sparse(i))
      for (int n = 0, want = 2 + r.below(6); n < want; ++n) {
        const int j = 1 + r.below(L);
        if (k(j) == normal) pair_up(i, j);
      }
  for (int i = 1; i <= L; ++i)
    for (int j = 1; j <= L; ++j)
      if (k(i) == bridge && is_sparse(j)) pair_up(i, j);
  auto never = [&](int i, int j) {
    return (k(i) == bridge && k(j) == heavy) || (k(i) == heavy && k(j) == bridge);
  };

  const std::size_t ntm = static_cast<std::size_t>(L) * static_cast<std::size_t>(L + 1) / 2;
  auto at = [](int i, int j) { return static_cast<std::size_t>(i) * static_cast<std::size_t>(i - 1) / 2 + static_cast<std::size_t>(j - 1); };
  std::vector<double> P(ntm, 0.0);
  std::vector<std::int64_t> E(ntm, 0), Z(ntm, 0), K(ntm, 0);

  std::string prx = std::to_string(s.MAXY) + " " + std::to_string(L) + " " + std::to_string(s.MAXG) + " 1 " +
                    std::to_string(s.MAXY) + "\n" + s.options + "\n";
  for (std::size_t b = 0; b < s.blocks.size(); ++b) {
    // This year's trials, added to the sums of the earlier blocks.
    std::vector<char> present(static_cast<std::size_t>(L + 1), 0);
    for (int i = 1; i <= L; ++i)
      present[static_cast<std::size_t>(i)] = k(i) == absent || k(i) == no_cells ? 0
                                             : k(i) != normal                   ? 1
                                                                                : !r.one_in(7);
    for (int i = 1; i <= L; ++i) {
      if (!present[static_cast<std::size_t>(i)]) continue;
      for (int j = 1; j <= i; ++j) {
        if (!present[static_cast<std::size_t>(j)]) continue;
        if (i != j && (is_sparse(i) || is_sparse(j)) && !partner[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]) continue;
        if (i != j && (never(i, j) || r.one_in(1500))) continue;  // trialled in the same year, not compared
        const std::size_t p = at(i, j);
        const int locs = 1 + r.below(3);
        const int gens = k(i) == bridge || k(j) == bridge ? 1
                         : (k(i) == heavy || k(j) == heavy ? 900 : 1) * (4 + r.below(30));
        const double v = i == j ? (z_values ? r.uniform(3.2, 3.9) : 1.0)
                                : (z_values ? r.uniform(-0.3, 1.4) : r.uniform(-0.5, 0.95));
        K[p] += 1;
        Z[p] += locs;
        E[p] += gens;
        P[p] += (weighted ? gens : locs) * v;
      }
    }
    std::vector<double> Pb = P;
    std::vector<std::int64_t> Eb = E, Zb = Z, Kb = K;
    if (s.extremes) {
      // A z value beyond the range of e^(2z), a tiny and a huge sum where
      // there is no count, a cell with genotype but no location comparisons,
      // a negative count.
      for (std::size_t p = 0; p < ntm; ++p) {
        if (Kb[p] != 0 && r.one_in(60)) Pb[p] = 400.0 * static_cast<double>(weighted ? Eb[p] : Zb[p]);
        if (Kb[p] == 0 && r.one_in(20)) Pb[p] = r.one_in(2) ? 1.5e-120 : -2.5e150;
        if (Kb[p] != 0 && r.one_in(50)) Zb[p] = 0;
        if (Kb[p] != 0 && r.one_in(80)) Zb[p] = -2;
      }
    }
    std::vector<std::int64_t> g(static_cast<std::size_t>(L + 1), 0), l = g, y = g;
    for (int i = 2; i <= L; ++i)
      for (int j = 1; j < i; ++j) {
        const std::size_t p = at(i, j);
        for (auto [T, m] : {std::pair{&Eb, &g}, std::pair{&Zb, &l}, std::pair{&Kb, &y}}) {
          (*m)[static_cast<std::size_t>(i)] += (*T)[p];
          (*m)[static_cast<std::size_t>(j)] += (*T)[p];
        }
      }
    for (int i = 1; i <= L; ++i) {
      const std::size_t u = static_cast<std::size_t>(i);
      if (r.one_in(30)) y[u] += 1 + r.below(2);  // a marginal that is not the sum
      if (k(i) == zero_y || k(i) == zero_y_sp) y[u] = 0;
      if (k(i) == no_cells) y[u] = 3, g[u] = 200000, l[u] = 5;
    }
    if (s.extremes) y[static_cast<std::size_t>(1 + r.below(L))] = -1 - r.below(3);  // has comparisons, and is taken

    prx += std::to_string(s.blocks[b]) + "\n";
    if (b == 1) prx += "\n";  // a blank record inside a block is passed over
    for (int i = 1; i <= L; ++i) {
      std::string row;
      for (int j = 1; j <= i; ++j) {
        if (j > 1) row += ' ';
        row += real_text(r, Pb[at(i, j)]);
      }
      prx += row + "\n";
    }
    for (auto [T, m] : {std::pair{&Eb, &g}, std::pair{&Zb, &l}, std::pair{&Kb, &y}})
      for (int i = 1; i <= L; ++i) {
        std::string row = std::to_string((*m)[static_cast<std::size_t>(i)]);
        for (int j = 1; j <= i; ++j) (row += ' ') += std::to_string((*T)[at(i, j)]);
        prx += row + "\n";
      }
  }

  std::string naq = std::string("Generated trial: ") + s.what + "\n";
  naq += std::to_string(s.MAXY) + " " + std::to_string(L + s.naq_location_delta) + " " + std::to_string(s.MAXG) + "\n";
  for (int t = 1; t <= s.MAXY; ++t) ((naq += "Yr") += std::to_string(1990 + t)) += '\n';
  for (int i = 1; i <= L; ++i) {
    char b[32];
    std::snprintf(b, sizeof b, i % 17 == 0 ? " Site%d" : i % 13 == 0 ? "Location-%d-long" : "Site%d", i);
    naq += (i == 5 ? std::string() : std::string(b)) + "\n";
  }
  for (int t = 1; t <= s.MAXG; ++t) ((naq += 'G') += std::to_string(t)) += '\n';
  return {prx, naq};
}

std::vector<std::int64_t> numbers_in(const std::string& text) {
  std::vector<std::int64_t> out;
  const std::regex number("[0-9]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    out.push_back(std::stoll(it->str()));
  return out;
}

// The workspace a job runs with: the command-line arguments that ask for it
// and the capacities the reference is given to match.
struct Sizing {
  const char* what;
  std::vector<std::string> args;
  reference::Capacities capacities;
};
const Sizing kPresent{"the present workspace", {}, {}};
const Sizing kAuto{"--workspace auto", {"--workspace", "auto"}, {.sized_to_job = true}};

// Whether the capacities hold the job: the needs worked out from the counts,
// DZ L(L+1)/2 + 1, MZ 3 L(L+1)/2 + 4 L + 1, AZ Y + 2 L + G + 1.
bool holds(const JobPlan& plan, const reference::Capacities& c) {
  if (c.sized_to_job) return true;
  const std::int64_t L = plan.MAXL, ntm = L * (L + 1) / 2;
  return ntm + 1 <= c.DZ && 3 * ntm + 4 * L + 1 <= c.MZ && plan.MAXY + 2 * L + plan.MAXG + 1 <= c.AZ;
}

// Runs the job and compares its files with the reference's; returns what the
// program wrote on the console and standard error and in its three files.
std::array<std::string, 5> run_and_compare(const JobPlan& plan, const Sizing& sizing = kPresent) {
  SCOPED_TRACE(plan.what);
  SCOPED_TRACE(sizing.what);
  const Inputs in = generate(plan);
  const reference::Job want = reference::run_job(in.prx, in.naq, sizing.capacities);
  // To look into a failure: PROXSCREEN_KEEP_JOBS=dir keeps the generated
  // input files there, PROXSCREEN_SHOW_JOBS=1 prints what each year went
  // through.
  if (const char* keep = std::getenv("PROXSCREEN_KEEP_JOBS")) {
    std::ofstream(std::string(keep) + "/" + std::to_string(plan.seed) + ".PRX") << in.prx;
    std::ofstream(std::string(keep) + "/" + std::to_string(plan.seed) + ".NAQ") << in.naq;
  }

  TempDir dir;
  dir.write("gen.PRX", in.prx);
  dir.write("gen.NAQ", in.naq);
  testing_support::RunOptions options;
  options.args = sizing.args;
  const RunResult got = testing_support::run_program(dir.path(), "Y\ngen\n", options);
  // A refused job (NAQ counts that differ, a workspace too small) ends with
  // status 3 and its line; every other job with 0.
  const bool too_small = !holds(plan, sizing.capacities);
  const bool refused = plan.naq_location_delta != 0 || too_small;
  std::array<std::string, 5> outputs{got.out, got.err, dir.read("gen.ELM"), dir.read("gen.EMA"), dir.read("gen.MAE")};
  EXPECT_EQ(got.status, refused ? 3 : 0) << got.err;
  EXPECT_EQ(got.err.find(": job refused: ") != std::string::npos, refused) << got.err;
  // A workspace too small says how to size it to the job.
  EXPECT_EQ(got.err.find("; run with --workspace auto to size the workspace to this job\n") != std::string::npos,
            too_small && plan.naq_location_delta == 0)
      << got.err;
  if (got.status != (refused ? 3 : 0)) return outputs;

  const std::pair<const std::string*, const std::string*> files[] = {
      {&outputs[2], &want.elm}, {&outputs[3], &want.ema}, {&outputs[4], &want.mae}};
  for (const auto& [text, expected] : files)
    EXPECT_TRUE(*text == *expected) << first_difference(*text, *expected);

  // One warning line for each year that screening left with empty cells
  // between retained locations or non-empty cells of dropped ones, naming
  // the year and the counts.
  std::vector<std::string> lines;
  for (std::size_t p = 0; p < got.err.size();) {
    const std::size_t e = got.err.find('\n', p);
    const std::string line = got.err.substr(p, e - p);
    // The other warnings (names cut, option letters) are not this test's.
    if (line.find("empty cells between retained locations") != std::string::npos) lines.push_back(line);
    p = e == std::string::npos ? got.err.size() : e + 1;
  }
  std::size_t w = 0;
  for (const reference::YearReport& y : want.years) {
    if (y.empty_cells == 0 && y.stray_cells == 0) continue;
    if (w >= lines.size()) {
      ADD_FAILURE() << "no warning for year " << y.name;
      return outputs;
    }
    const std::string& line = lines[w++];
    // The year as the line names it: its name without trailing blanks.
    const std::string name = y.name.substr(0, y.name.find_last_not_of(' ') + 1);
    const std::size_t at = line.find(name);
    if (at == std::string::npos) {
      ADD_FAILURE() << line;
      return outputs;
    }
    std::string rest = line;
    rest.erase(at, name.size());
    const std::vector<std::int64_t> shown = numbers_in(rest);
    for (std::int64_t n : {y.empty_cells, y.stray_cells})
      if (n != 0) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), n), shown.end()) << n << " not in: " << line;
      }
  }
  EXPECT_EQ(w, lines.size()) << got.err;

  if (std::getenv("PROXSCREEN_SHOW_JOBS") != nullptr)
    for (const reference::YearReport& y : want.years)
      std::printf("%s [%s]: %d without comparisons, %d eliminated (%d with status -1, %d chained), NLC %d, "
                  "%lld empty and %lld stray cells\n",
                  plan.what, y.name.c_str(), y.no_comparisons, y.eliminated, y.not_counted, y.chained, y.NLC,
                  static_cast<long long>(y.empty_cells), static_cast<long long>(y.stray_cells));
  if (plan.demand_screening && !refused) {
    int chained = 0, not_counted = 0;
    bool empty = false, stray = false;
    for (const reference::YearReport& y : want.years) {
      SCOPED_TRACE(y.name);
      EXPECT_GE(y.no_comparisons, 1);
      EXPECT_GE(y.eliminated, 3);
      chained += y.chained;
      not_counted += y.not_counted;
      empty = empty || y.empty_cells > 0;
      stray = stray || y.stray_cells > 0;
    }
    EXPECT_GE(chained, 1);
    EXPECT_GE(not_counted, 1);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(stray);
  }
  return outputs;
}

// The job run with --workspace auto besides: where the present workspace
// holds it, the console, standard error and the three files are the same
// bytes as without the option.
void run_both_ways(const JobPlan& plan) {
  const std::array<std::string, 5> present = run_and_compare(plan);
  if (!holds(plan, kPresent.capacities)) return;
  const std::array<std::string, 5> sized = run_and_compare(plan, kAuto);
  const char* const what[] = {"console", "standard error", "ELM", "EMA", "MAE"};
  for (std::size_t k = 0; k < present.size(); ++k)
    EXPECT_TRUE(sized[k] == present[k]) << plan.what << ", " << what[k] << ": "
                                        << first_difference(sized[k], present[k]);
}

TEST(ReferenceJobs, MidSizedJobsEqualTheReferenceByteForByte) {
  const auto start = std::chrono::steady_clock::now();
  const JobPlan jobs[] = {
      {"120 locations, 3 years, weighted, z back-transformed, SEDs", 3, 120, 40, {1, 2, 3}, "     W     R     C     Z",
       11, false, true},
      {"120 locations, 3 years, unweighted correlations", 3, 120, 25, {1, 2, 3}, "     U     C     S     N", 12,
       false, true},
  };
  for (const JobPlan& j : jobs) run_both_ways(j);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("two 120-location jobs: %.2f s\n", seconds);
}

// 31 locations: proximity rows of four records, count rows of two, two
// status records; every combination of the options that decide anything,
// with extreme values: z beyond the range of e^(2z), sums without counts
// of 1.5E-120 and -2.5E+150 (three-digit exponents), cells with genotype
// but no location comparisons, negative counts.
TEST(ReferenceJobs, ThirtyOneLocationsUnderEveryOption) {
  const JobPlan jobs[] = {
      {"W R Z", 4, 31, 12, {1, 3, 3}, "     W     R     C     Z", 21, true},
      {"W, no transforms", 4, 31, 12, {2, 4}, "     W     C     S     N", 22, true},
      {"unweighted, Z and R", 4, 31, 12, {1, 2, 3, 4}, "     U     R     C     Z", 23, true},
      {"unweighted, Z only", 4, 31, 12, {4, 1}, "     U     S     C     Z", 24, true},
      {"lower case w r z decide nothing", 4, 31, 12, {1, 2}, "     w     r     c     z", 25, true},
      {"an empty option record: four blanks", 4, 31, 12, {3}, "", 26, true},
  };
  for (const JobPlan& j : jobs) run_both_ways(j);
}

TEST(ReferenceJobs, SmallAndEndingEarly) {
  const JobPlan jobs[] = {
      {"MAXL 1", 2, 1, 3, {1, 2, 2}, "     W     R     C     Z", 31},
      {"MAXL 2", 2, 2, 3, {2, 1}, "     U     R     C     Z", 32},
      {"MAXL 11: proximity row 11 continues; 30 genotype names", 2, 11, 30, {1, 2}, "     W     C     C     N", 33},
      {"no year block", 2, 5, 3, {}, "     W     R     C     Z", 34},
      {"NAQ counts one location more", 2, 5, 3, {1}, "     W     R     C     Z", 35, false, false, 1},
      {"workspace too small", 2, 682, 3, {}, "     W     R     C     Z", 36},
  };
  for (const JobPlan& j : jobs) run_both_ways(j);
}

// Jobs beyond the present workspace: 700 locations (MZ), 1000 genotypes
// (AZ). Refused as they always were without the option; with --workspace
// auto, or with capacities given large enough, they run, and their files
// equal those of the reference given the same capacities, the dimension
// report showing the capacities used. Needs worked out by hand: 700
// locations, 2 years, 20 genotypes: DZ 245350 + 1 = 245351, MZ 736050 + 2800
// + 1 = 738851, AZ 2 + 1400 + 20 + 1 = 1423; 250 locations, 3 years, 1000
// genotypes: DZ 31375 + 1 = 31376, MZ 94125 + 1000 + 1 = 95126, AZ 3 + 500 +
// 1000 + 1 = 1504.
TEST(ReferenceJobs, LargerThanThePresentWorkspace) {
  const JobPlan locations{"700 locations", 2, 700, 20, {2}, "     W     R     C     Z", 41};
  const JobPlan genotypes{"1000 genotypes", 3, 250, 1000, {3, 1}, "     U     R     C     Z", 42};
  const Sizing given_700{"--workspace 245351,738851,1423: every need met exactly",
                         {"--workspace", "245351,738851,1423"},
                         {.DZ = 245351, .MZ = 738851, .AZ = 1423}};
  const Sizing short_700{"--workspace=245351,738850,1423: MZ one short",
                         {"--workspace=245351,738850,1423"},
                         {.DZ = 245351, .MZ = 738850, .AZ = 1423}};
  const Sizing given_genotypes{"--workspace 31376,95126,1504", {"--workspace", "31376,95126,1504"},
                               {.DZ = 31376, .MZ = 95126, .AZ = 1504}};
  const Sizing short_genotypes{"--workspace 31376,95126,1503", {"--workspace", "31376,95126,1503"},
                               {.DZ = 31376, .MZ = 95126, .AZ = 1503}};
  for (const auto& [plan, sizing] : {std::pair{&locations, &kPresent}, std::pair{&locations, &kAuto},
                                     std::pair{&locations, &given_700}, std::pair{&locations, &short_700},
                                     std::pair{&genotypes, &kPresent}, std::pair{&genotypes, &kAuto},
                                     std::pair{&genotypes, &given_genotypes}, std::pair{&genotypes, &short_genotypes}}) {
    const std::array<std::string, 5> got = run_and_compare(*plan, *sizing);
    // The refusal line names the array that is short, with its need.
    if (sizing == &kPresent) {
      EXPECT_NE(got[1].find(plan == &locations ? "MZ needs 738851 and has 700000" : "AZ needs 1504 and has 1500"),
                std::string::npos)
          << got[1];
    }
    if (sizing == &short_700) {
      EXPECT_NE(got[1].find("MZ needs 738851 and has 738850"), std::string::npos) << got[1];
    }
    if (sizing == &short_genotypes) {
      EXPECT_NE(got[1].find("AZ needs 1504 and has 1503"), std::string::npos) << got[1];
    }
  }
}

}  // namespace
