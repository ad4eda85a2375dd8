// The evidence for dropping sites against a second implementation in
// NumPy (tests/sites/evidence_check.py), which reads the raw blocks of
// generated jobs and the program's results, works everything out again its
// own way and compares: each pair's r and interval, the years' own values
// and the r left without each year, the similar pairs, the groups with empty
// cells, the drop order and the rows of a kept set. The jobs carry planted
// twin sites (which must come out similar and be dropped first) and sites
// compared in one year only (never similar).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "matrices/averages.hpp"
#include "matrices/triangle.hpp"
#include "report/report_support.hpp"
#include "sites/drop_order.hpp"
#include "sites/evidence.hpp"
#include "sites/similar_groups.hpp"
#include "sites/year_increments.hpp"
#include "support/support.hpp"

namespace {

const std::string kScript = PROXSCREEN_SOURCE_DIR "/tests/sites/evidence_check.py";

// The shape of a generated job.
struct Shape {
  std::int32_t locations, years;
  bool weighted, back_transformed;
  std::uint32_t seed;
  // The block from which the file is no longer cumulative (from 1), 0 for never.
  std::int32_t breaks_at = 0;
};

// The sites planted in a job: twins (the second of each pair resembles the
// first in every year it is tested, and is compared where the first is) and
// sites tested in one year only, close to one other site with many genotypes.
struct Planted {
  std::vector<std::pair<std::int32_t, std::int32_t>> twins;
  std::vector<std::int32_t> one_year;
};

struct RawJob {
  std::int32_t L = 0;
  std::vector<std::vector<double>> sums;
  std::vector<std::vector<std::int32_t>> e, z, k;
  Planted planted;
};

std::size_t cell_of(std::int32_t i, std::int32_t j) { return matrices::cell(std::max(i, j), std::min(i, j)); }

// The r a pair's trials show in one year: 0.85 between sites of the first
// region, 0.7 within the others, else 0.3, each year with its own noise;
// twins 0.97.
double year_r_of(std::int32_t i, std::int32_t j, const Planted& p, std::mt19937& gen) {
  std::uniform_real_distribution<double> noise(-0.1, 0.1), small(-0.01, 0.01);
  for (const auto& [a, b] : p.twins) {
    if ((i == a && j == b) || (i == b && j == a)) return 0.97 + small(gen);
    if (i == b) i = a;
    if (j == b) j = a;
  }
  if (i == j) return 0.97 + small(gen);
  if (i % 5 == 0 && j % 5 == 0) return 0.85 + noise(gen);
  return (i % 5 == j % 5 ? 0.7 : 0.3) + noise(gen);
}

// A one-year site with the site before it, its partner, or twins.
bool planted_pair(std::int32_t i, std::int32_t j, const Planted& p) {
  for (const auto& [a, b] : p.twins)
    if ((i == a && j == b) || (i == b && j == a)) return true;
  const std::int32_t hi = std::max(i, j), lo = std::min(i, j);
  return lo == hi - 1 && std::find(p.one_year.begin(), p.one_year.end(), hi) != p.one_year.end();
}

// Whether a location is tested in year t (from 0): some join in the third
// year, some leave after the second, a one-year site is tested in the third
// year only, and a twin when the first of its pair is.
bool tested(std::int32_t l, std::int32_t t, const Planted& p) {
  for (const auto& [a, b] : p.twins)
    if (l == b) l = a;
  if (std::find(p.one_year.begin(), p.one_year.end(), l) != p.one_year.end()) return t == 2;
  const std::int32_t joins = l % 9 == 0 ? 2 : 0, leaves = l % 7 == 6 ? 2 : 1000;
  return t >= joins && t < leaves;
}

// Whether a pair is compared in year t: both tested, and a sixth of the
// pairs miss a year, except twins and a one-year site with its partner.
// Sites that left before others joined are never compared: the last block
// has empty cells.
bool compared(std::int32_t i, std::int32_t j, std::int32_t t, const Planted& p, std::mt19937& gen) {
  if (!tested(i, t, p) || !tested(j, t, p)) return false;
  if (i == j || planted_pair(i, j, p)) return true;
  return std::uniform_int_distribution<int>(0, 5)(gen) != 0;
}

// One year's additions to every cell of the running sums.
void add_year(const Shape& s, std::int32_t t, RawJob& job, std::mt19937& gen, std::vector<double>& sums,
              std::vector<std::int32_t>* counts) {
  std::uniform_int_distribution<int> genotypes(20, 60), trials(1, 3);
  for (std::int32_t i = 1; i <= s.locations; ++i)
    for (std::int32_t j = 1; j <= i; ++j) {
      if (!compared(i, j, t, job.planted, gen)) continue;
      // A one-year site and its partner: many genotypes, one trial each.
      const bool partner = j == i - 1 && std::find(job.planted.one_year.begin(), job.planted.one_year.end(), i) !=
                                             job.planted.one_year.end();
      const std::int32_t g = partner ? 400 : genotypes(gen), c = partner ? 1 : trials(gen);
      const double r = partner ? 0.9 : std::clamp(year_r_of(i, j, job.planted, gen), -0.99, 0.99);
      const double value = s.back_transformed ? std::atanh(r) : r;
      const std::size_t k = matrices::cell(i, j);
      sums[k] += (s.weighted ? g : c) * value;
      counts[0][k] += g, counts[1][k] += c, counts[2][k] += 1;
    }
}

RawJob generate(const Shape& s) {
  RawJob job;
  job.L = s.locations;
  job.planted.twins = {{3, 4}, {11, 17}, {22, 23}};
  job.planted.one_year = {8, 31};
  std::mt19937 gen(s.seed);
  const std::size_t cells = matrices::row_start(s.locations + 1);
  std::vector<double> sums(cells, 0.0);
  std::vector<std::int32_t> counts[3] = {std::vector<std::int32_t>(cells, 0), std::vector<std::int32_t>(cells, 0),
                                         std::vector<std::int32_t>(cells, 0)};
  for (std::int32_t t = 0; t < s.years; ++t) {
    add_year(s, t, job, gen, sums, counts);
    job.sums.push_back(sums), job.e.push_back(counts[0]), job.z.push_back(counts[1]), job.k.push_back(counts[2]);
  }
  // A block whose year comparisons of one pair fall below the block before.
  if (s.breaks_at > 1) job.k[static_cast<std::size_t>(s.breaks_at - 1)][cell_of(2, 1)] = 0;
  return job;
}

// The block's r as the job averages it.
std::vector<double> block_r(const RawJob& job, std::size_t b, const matrices::Options& o) {
  std::vector<double> r = job.sums[b];
  matrices::average_sums(r, o.weighted() ? job.e[b] : job.z[b]);
  if (o.back_transformed()) matrices::z_to_correlation(r, job.z[b]);
  return r;
}

std::string number(double v) {
  if (std::isnan(v)) return "nan";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

void write_raw(const RawJob& job, const Shape& s, const std::string& dir) {
  std::ofstream out(dir + "/raw.csv");
  out << "block,i,j,sums,e,z,k\n";
  for (std::size_t b = 0; b < job.sums.size(); ++b)
    for (std::int32_t i = 1; i <= job.L; ++i)
      for (std::int32_t j = 1; j <= i; ++j) {
        const std::size_t c = matrices::cell(i, j);
        out << b + 1 << ',' << i << ',' << j << ',' << number(job.sums[b][c]) << ',' << job.e[b][c] << ','
            << job.z[b][c] << ',' << job.k[b][c] << '\n';
      }
  std::ofstream facts(dir + "/job.csv");
  facts << "locations,weighted,back_transformed,threshold\n"
        << job.L << ',' << s.weighted << ',' << s.back_transformed << ',' << number(sites::kDefaultSimilarR) << '\n';
  std::ofstream planted(dir + "/planted.csv");
  planted << "kind,a,b\n";
  for (const auto& [a, b] : job.planted.twins) planted << "twin," << a << ',' << b << '\n';
  for (const std::int32_t a : job.planted.one_year) planted << "one_year," << a << ",0\n";
}

void write_cells(std::ofstream& out, std::size_t b, const sites::BlockCells& cells) {
  for (std::int32_t i = 2; i <= cells.locations; ++i)
    for (std::int32_t j = 1; j < i; ++j) {
      const sites::PairEvidence e = cells.pair(i, j);
      out << b + 1 << ',' << i << ',' << j << ',' << number(e.r) << ',' << number(e.interval.low) << ','
          << number(e.interval.high) << ',' << number(e.year_r) << ',' << number(e.loo_min_r) << ','
          << sites::similar_r(e, sites::kDefaultSimilarR) << ',' << e.cumulative << '\n';
    }
}

void write_rows(const std::string& path, const std::vector<sites::CoverRow>& rows) {
  std::ofstream out(path);
  out << "step,site,nearest,r,low,high,n,y,similar,coverage,smallest\n";
  for (const sites::CoverRow& r : rows)
    out << r.step << ',' << r.site << ',' << r.nearest << ',' << number(r.evidence.r) << ','
        << number(r.evidence.interval.low) << ',' << number(r.evidence.interval.high) << ',' << r.evidence.n << ','
        << r.evidence.y << ',' << r.similar << ',' << number(r.coverage) << ',' << number(r.smallest_cover) << '\n';
}

// The last block's sites: retained are those with a filled cell, except
// location 5 (so that one site with values counts as not retained); the
// kept set of the what-if every third of them and the first of each twin.
struct LastBlock {
  std::vector<std::int32_t> retained, g_com, kept;
};

LastBlock last_block_sites(const sites::BlockCells& cells, const Planted& planted) {
  LastBlock s;
  for (std::int32_t i = 1; i <= cells.locations; ++i) {
    bool any = false;
    for (std::int32_t j = 1; j <= cells.locations; ++j) any = any || (j != i && cells.filled(cell_of(i, j)));
    if (any && i != 5) s.retained.push_back(i);
  }
  for (std::int32_t i = 1; i <= cells.locations; ++i) {
    std::int32_t g = 0;
    for (const std::int32_t j : s.retained)
      if (j != i) g += cells.genotype_counts[cell_of(i, j)];
    s.g_com.push_back(g);
  }
  for (std::size_t a = 0; a < s.retained.size(); a += 3) s.kept.push_back(s.retained[a]);
  for (const auto& t : planted.twins) s.kept.push_back(t.first);
  std::sort(s.kept.begin(), s.kept.end());
  s.kept.erase(std::unique(s.kept.begin(), s.kept.end()), s.kept.end());
  return s;
}

void write_last_block(const sites::BlockCells& cells, const Planted& planted, const std::string& dir) {
  const LastBlock s = last_block_sites(cells, planted);
  std::ofstream sites_out(dir + "/sites.csv");
  sites_out << "location,retained,g_com,kept\n";
  for (std::int32_t i = 1; i <= cells.locations; ++i) {
    const bool retained = std::binary_search(s.retained.begin(), s.retained.end(), i);
    const bool kept = std::binary_search(s.kept.begin(), s.kept.end(), i);
    sites_out << i << ',' << retained << ',' << s.g_com[static_cast<std::size_t>(i - 1)] << ',' << kept << '\n';
  }
  // The groups at the default threshold and at lower ones, whose larger
  // clusters take in more empty cells.
  std::ofstream groups_out(dir + "/groups.csv");
  groups_out << "threshold,location,group\n";
  for (const double t : {sites::kDefaultSimilarR, 0.7, 0.6, 0.5, 0.4}) {
    const std::vector<std::int32_t> groups = sites::similar_groups(cells, s.retained, t);
    for (std::int32_t i = 1; i <= cells.locations; ++i)
      groups_out << number(t) << ',' << i << ',' << groups[static_cast<std::size_t>(i - 1)] << '\n';
  }
  write_rows(dir + "/drop.csv", sites::drop_order(cells, s.retained, s.g_com));
  write_rows(dir + "/keep.csv", sites::keep_rows(cells, s.retained, s.kept));
}

// Every block of the job through the analyses, as the job would take them.
void run_program(const RawJob& job, const Shape& s, const std::string& dir) {
  matrices::Options o;
  o.weight = s.weighted ? 'W' : ' ';
  o.cortyp = s.back_transformed ? 'Z' : ' ';
  o.prxtyp = 'C';
  sites::YearIncrements years(job.L, o);
  std::ofstream out(dir + "/cells.csv");
  out << "block,i,j,r,low,high,year_r,loo_min_r,similar,cumulative\n";
  for (std::size_t b = 0; b < job.sums.size(); ++b) {
    years.add({job.sums[b], job.e[b], job.z[b], job.k[b]});
    const std::vector<double> r = block_r(job, b, o);
    const sites::BlockCells cells{job.L, r, job.e[b], job.z[b], job.k[b], years.year_r(), years.loo_min_r(),
                                  years.cumulative(), {}};
    write_cells(out, b, cells);
    if (b + 1 == job.sums.size()) write_last_block(cells, job.planted, dir);
  }
}

TEST(SitesEvidencePython, AgreesWithNumpyOnGeneratedJobs) {
  if (report_support::kNoClients != nullptr) GTEST_SKIP() << report_support::kNoClients;
  if (!report_support::python_has("numpy"))
    GTEST_SKIP() << "numpy cannot be imported by " << report_support::kPython << " (Debian python3-numpy)";
  const Shape shapes[] = {
      {40, 5, true, true, 7},     // weighted z values turned back into r
      {36, 4, false, false, 8},   // unweighted r
      {40, 5, true, false, 9},    // weighted r
      {40, 5, false, true, 10, 4},  // not cumulative from the fourth block
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(testing::Message() << "seed " << s.seed);
    testing_support::TempDir dir;
    const RawJob job = generate(s);
    write_raw(job, s, dir.path());
    run_program(job, s, dir.path());
    const int st = report_support::shell(std::string(report_support::kPython) + " " + kScript + " " + dir.path() +
                                         " > " + dir.file("check.txt") + " 2>&1");
    EXPECT_EQ(st, 0) << dir.read("check.txt");
    // What was compared, for the log.
    std::cout << dir.read("check.txt");
  }
}

}  // namespace
