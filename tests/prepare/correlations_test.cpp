// The comparisons of a year: Fisher's z against the C library's atanh, the
// correlation of two trials worked by hand, pairs that add nothing (too few
// common genotypes, means that do not vary, a near-constant trial whose sums
// cancel), and years of hundreds of trials in tiles and blocks, against
// each pair compared on its own and on any number of threads.

#include "prepare/correlations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "prepare/fisher_z.hpp"

namespace {

using prepare::ProximitySums;
using prepare::YearMeans;

// The distance of a from b in units of the last place of b.
double ulps(double a, double b) {
  return std::fabs(a - b) / (std::nextafter(std::fabs(b), INFINITY) - std::fabs(b));
}

TEST(PrepareFisherZ, AgainstTheCLibrary) {
  double worst = 0;
  for (int k = -20000; k <= 20000; ++k) {
    const double r = 0.999 * k / 20000.0;
    const double z = prepare::fisher_z(r);
    if (r != 0) worst = std::max(worst, ulps(z, std::atanh(r)));
    EXPECT_EQ(prepare::fisher_z(-r), -z) << r;
  }
  // Either side of where the series gives way to the logarithm, and near
  // the clip and beyond it (a location's own r).
  for (const double r : {0.171875, std::nextafter(0.171875, 0.0), 1e-300, 1e-9, 0.5, 0.999, 0.9999999}) {
    worst = std::max(worst, ulps(prepare::fisher_z(r), std::atanh(r)));
  }
  EXPECT_LE(worst, 4.0);
  EXPECT_EQ(prepare::fisher_z(0.0), 0.0);
}

// A year of trials from their means, a row a trial: NaN where a trial has
// no mean of that genotype.
YearMeans year_of(const std::vector<std::uint32_t>& locations, const std::vector<std::vector<double>>& means) {
  YearMeans y;
  y.trials = means.size();
  y.genotypes = means.empty() ? 0 : means[0].size();
  y.words = (y.genotypes + 63) / 64;
  y.location = locations;
  y.counts.assign(y.trials, 0);
  y.means.assign(y.trials * y.genotypes, 0.0);
  y.present.assign(y.trials * y.words, 0);
  for (std::size_t t = 0; t < y.trials; ++t) {
    for (std::size_t g = 0; g < y.genotypes; ++g) {
      if (std::isnan(means[t][g])) continue;
      y.means[t * y.genotypes + g] = means[t][g];
      y.present[t * y.words + g / 64] |= std::uint64_t{1} << (g % 64);
      ++y.counts[t];
    }
  }
  return y;
}

const double NA = NAN;

TEST(PrepareCorrelations, TwoTrialsWorkedByHand) {
  // Over the common genotypes 1 to 5: x - 3 = -2 -1 0 1 2, y - 4 = -2 0 1
  // 0 1; sum of products 6, of squares 10 and 6: r = 6 / sqrt(60).
  const YearMeans y = year_of({0, 1}, {{1, 2, 3, 4, 5, 9, NA}, {2, 4, 5, 4, 5, NA, -7}});
  const std::optional<double> r = prepare::exact_correlation(y, 1, 0);
  ASSERT_TRUE(r);
  EXPECT_NEAR(*r, 0.7745966692414834, 1e-15);
  ProximitySums sums(2, prepare::SumsRule{true, std::atanh(0.5)});
  prepare::YearComparer comparer(prepare::ComparisonRule{5}, 1);
  const prepare::YearTally tally = comparer.compare(y, sums);
  EXPECT_EQ(tally.comparisons, 1);
  EXPECT_EQ(tally.own, 2);
  // PII(2,1) = 5 atanh(r); the diagonal n_t atanh(own r) for 6 means each.
  EXPECT_NEAR(sums.proximities()[1], 5 * std::atanh(0.7745966692414834), 1e-14);
  EXPECT_NEAR(sums.proximities()[0], 6 * std::atanh(0.5), 1e-14);
  EXPECT_NEAR(sums.proximities()[2], 6 * std::atanh(0.5), 1e-14);
  EXPECT_EQ(sums.genotype_comparisons()[1], 5);
  EXPECT_EQ(sums.genotype_comparisons()[0], 6);
  EXPECT_EQ(sums.location_comparisons()[1], 1);
}

TEST(PrepareCorrelations, PairsThatAddNothing) {
  const double big = 1e8;
  const double step = std::nextafter(big, INFINITY) - big;  // the last place of 1e8
  // Location 0: a trial constant over the genotypes it shares with the
  // others (its fifth mean differs, a genotype no other trial has).
  // Location 1: a trial that varies in the last place of 1e8 only, whose
  // sums cancel far beyond what the fast path trusts. Location 2: plain.
  // Location 3: only four genotypes in common with the others.
  const YearMeans y = year_of({0, 1, 2, 3}, {
                                                {5, 5, 5, 5, 5, 50, NA},
                                                {big, big + step, big, big + 2 * step, big, NA, NA},
                                                {1, 2, 4, 3, 5, NA, NA},
                                                {1, NA, 3, 2, 6, NA, 7},
                                            });
  ProximitySums sums(4, prepare::SumsRule{true, 0.0});
  prepare::YearComparer comparer(prepare::ComparisonRule{5}, 1);
  const prepare::YearTally tally = comparer.compare(y, sums);
  // (1,0), (2,0): constant; (2,1) compared; (3,x): four common genotypes.
  EXPECT_EQ(tally.constant, 2);
  EXPECT_EQ(tally.comparisons, 1);
  EXPECT_EQ(tally.too_few, 3);
  EXPECT_EQ(sums.location_comparisons()[prepare::cell_of(1, 0)], 0);
  EXPECT_EQ(sums.location_comparisons()[prepare::cell_of(2, 1)], 1);
  // x = 0 1 0 2 0 (in steps), y = 1 2 4 3 5: dx = -0.6 0.4 -0.6 1.4 -0.6,
  // dy = -2 -1 1 0 2: sum dx dy = -1, sum dx^2 = 3.2, sum dy^2 = 10.
  const double r = -1 / std::sqrt(3.2 * 10);
  EXPECT_NEAR(sums.proximities()[prepare::cell_of(2, 1)], 5 * std::atanh(r), 1e-12);
}

// Two trials at one location are never compared with each other.
TEST(PrepareCorrelations, TrialsAtOneLocation) {
  const YearMeans y = year_of({0, 0, 1}, {{1, 2, 3, 4, 5}, {2, 1, 3, 5, 4}, {1, 3, 2, 5, 4}});
  ProximitySums sums(2, prepare::SumsRule{false, 0.0});
  prepare::YearComparer comparer(prepare::ComparisonRule{5}, 1);
  const prepare::YearTally tally = comparer.compare(y, sums);
  EXPECT_EQ(tally.comparisons, 2);
  EXPECT_EQ(sums.location_comparisons()[prepare::cell_of(1, 0)], 2);
  EXPECT_EQ(sums.location_comparisons()[prepare::cell_of(0, 0)], 2);  // two trials of its own
  EXPECT_EQ(sums.genotype_comparisons()[prepare::cell_of(1, 0)], 10);
  // Unweighted: the two z added.
  const double want = std::atanh(*prepare::exact_correlation(y, 2, 0)) + std::atanh(*prepare::exact_correlation(y, 2, 1));
  EXPECT_NEAR(sums.proximities()[prepare::cell_of(1, 0)], want, 1e-14);
  sums.end_year();
  EXPECT_EQ(sums.year_comparisons()[prepare::cell_of(1, 0)], 1);
}

// A year of `locations` locations, some with several trials, a third of
// the means missing, means that share a large common part.
YearMeans random_year(std::size_t locations, std::size_t genotypes, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> effect(genotypes);
  for (double& e : effect) e = 2 * normal(rng);
  std::vector<std::uint32_t> loc;
  std::vector<std::vector<double>> means;
  for (std::uint32_t l = 0; l < locations; ++l) {
    const int trials = uniform(rng) < 0.1 ? 3 : 1;
    for (int k = 0; k < trials; ++k) {
      loc.push_back(l);
      const double level = 5000 + 100 * normal(rng);
      means.emplace_back(genotypes);
      for (std::size_t g = 0; g < genotypes; ++g) {
        means.back()[g] = uniform(rng) < 1.0 / 3 ? NA : level + effect[g] + normal(rng);
      }
    }
  }
  return year_of(loc, means);
}

TEST(PrepareCorrelations, TilesAndBlocksAgainstEachPairAlone) {
  const YearMeans y = random_year(300, 70, 7);
  ASSERT_GT(y.trials, 300u);
  ProximitySums sums(300, prepare::SumsRule{true, 0.0});
  prepare::YearComparer comparer(prepare::ComparisonRule{5}, 1);
  const prepare::YearTally tally = comparer.compare(y, sums);
  std::vector<double> want(sums.proximities().size(), 0.0);
  std::vector<std::int64_t> n_want(want.size(), 0);
  std::int64_t pairs = 0;
  for (std::size_t s = 0; s < y.trials; ++s) {
    for (std::size_t t = 0; t < s; ++t) {
      if (y.location[s] == y.location[t]) continue;
      const std::optional<double> r = prepare::exact_correlation(y, s, t);
      ASSERT_TRUE(r);
      std::int64_t n = 0;
      for (std::size_t g = 0; g < y.genotypes; ++g) n += y.has(s, g) && y.has(t, g);
      const std::size_t cell = prepare::cell_of(y.location[s], y.location[t]);
      want[cell] += static_cast<double>(n) * std::atanh(std::clamp(*r, -0.999, 0.999));
      n_want[cell] += n;
      ++pairs;
    }
  }
  EXPECT_EQ(tally.comparisons, pairs);
  for (std::size_t c = 0; c < want.size(); ++c) {
    EXPECT_NEAR(sums.proximities()[c], want[c], 1e-12 * std::max(1.0, std::fabs(want[c]))) << "cell " << c;
    if (n_want[c] > 0) {
      EXPECT_EQ(sums.genotype_comparisons()[c], n_want[c]) << "cell " << c;
    }
  }
}

TEST(PrepareCorrelations, SameSumsOnAnyNumberOfThreads) {
  const YearMeans y = random_year(700, 40, 11);
  std::vector<double> first;
  std::vector<std::int32_t> first_counts;
  for (const unsigned threads : {1u, 2u, 3u, 8u}) {
    ProximitySums sums(700, prepare::SumsRule{true, 0.5});
    prepare::YearComparer comparer(prepare::ComparisonRule{5}, threads);
    comparer.compare(y, sums);
    const std::vector<double> pii(sums.proximities().begin(), sums.proximities().end());
    const std::vector<std::int32_t> eii(sums.genotype_comparisons().begin(), sums.genotype_comparisons().end());
    if (first.empty()) {
      first = pii;
      first_counts = eii;
      continue;
    }
    EXPECT_EQ(std::memcmp(pii.data(), first.data(), pii.size() * sizeof(double)), 0) << threads << " threads";
    EXPECT_EQ(eii, first_counts) << threads << " threads";
  }
}

}  // namespace
