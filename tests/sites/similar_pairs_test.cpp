// The similar pairs of a job's blocks as the report lists them: each block's
// count, the last block's strongest pairs first with their evidence, and the
// block since which each has been similar in every block.

#include "sites/similar_pairs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "synthetic_years.hpp"

namespace {

// Four locations whose cells are at r 0.2 over two years of comparisons,
// the diagonal 1.
synthetic::Year plain_block(std::int32_t k) {
  synthetic::Year y(4, k);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= i; ++j) y.set(i, j, i == j ? 1.0 : 0.2, false, 2);
  return y;
}

job::JobFacts facts_of(const std::vector<record::Name>& names, matrices::Options options, std::int32_t L) {
  job::JobFacts f;
  f.options = options;
  f.dims = matrices::dimensions(3, L, 20, 1, 3);
  f.locations = names;
  return f;
}

// The pair's ends in the order listed.
std::vector<std::pair<std::int32_t, std::int32_t>> ends(std::span<const sites::SimilarPair> pairs) {
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  for (const sites::SimilarPair& p : pairs) out.emplace_back(p.loc1, p.loc2);
  return out;
}

// The lower end of the 95 % interval, from the definition: Fisher's z with
// each pooled comparison costing 3 degrees of freedom.
double low_of(double r, int n, int c) { return std::tanh(std::atanh(r) - 1.96 / std::sqrt(n - 3.0 * c)); }

// Block 1 is cumulative and one year: no pair can be similar, as none has
// a year to leave out. Block 2 lowers a count, so that the file is not
// cumulative from there and two years of comparisons suffice.
TEST(SitesSimilarPairs, EachPairSinceTheFirstBlockOfItsRun) {
  std::vector<synthetic::Year> ys = {plain_block(1), plain_block(2), plain_block(3)};
  ys[0].set(2, 1, 0.99, false, 2);
  ys[0].set(4, 3, 0.2, false, 3);
  ys[1].set(2, 1, 0.99, false, 2);
  ys[1].set(3, 1, 0.99, false, 2);
  ys[1].status[2] = 0;  // 3 eliminated: its pair is judged on its cell all the same
  ys[2].set(2, 1, 0.99, false, 2);
  ys[2].set(4, 2, 0.99, false, 2);
  const std::vector<record::Name> names(4, synthetic::name8("S"));
  const job::JobFacts facts = facts_of(names, {'W', 'C', 'C', 'Z'}, 4);
  sites::BlockEvidence evidence(facts, {});
  sites::SimilarPairs pairs(4, 10), first_only(4, 1);

  struct Expected {
    std::vector<std::pair<std::int32_t, std::int32_t>> listed;
    std::vector<std::int32_t> since;
    std::vector<bool> retained;
  };
  const Expected expected[] = {
      {{}, {}, {}},
      // (1, 3) first: 44 genotype and 5 location comparisons (n - 3c = 29)
      // against 37 and 4 (n - 3c = 25) for (1, 2), both at r 0.99.
      {{{1, 3}, {1, 2}}, {2, 2}, {false, true}},
      // (2, 4) first: 54 genotype and 2 location comparisons (n - 3c = 48).
      {{{2, 4}, {1, 2}}, {3, 2}, {true, true}},
  };
  for (std::size_t k = 0; k < ys.size(); ++k) {
    SCOPED_TRACE(k + 1);
    const job::Snapshot s = ys[k].view();
    evidence.add(s);
    pairs.add(s, evidence);
    first_only.add(s, evidence);
    EXPECT_EQ(ends(pairs.last()), expected[k].listed);
    for (std::size_t p = 0; p < pairs.last().size(); ++p) {
      EXPECT_EQ(pairs.last()[p].since, expected[k].since[p]);
      EXPECT_EQ(pairs.last()[p].retained, expected[k].retained[p]);
    }
  }
  EXPECT_FALSE(evidence.cumulative());
  const sites::SimilarPair& top = pairs.last()[0];
  EXPECT_NEAR(top.evidence.r, 0.99, 1e-12);
  EXPECT_NEAR(top.evidence.interval.low, low_of(0.99, 54, 2), 1e-12);
  EXPECT_NEAR(pairs.last()[1].evidence.interval.low, low_of(0.99, 37, 4), 1e-12);
  EXPECT_EQ(top.evidence.y, 2);
  // One pair listed, every pair counted.
  EXPECT_EQ(ends(first_only.last()), (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 4}}));
  ASSERT_EQ(pairs.counts().size(), 3u);
  const std::pair<std::int64_t, std::int64_t> counts[] = {{0, 0}, {2, 1}, {2, 2}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(pairs.counts()[k].block, static_cast<std::int32_t>(k + 1));
    EXPECT_EQ(std::make_pair(pairs.counts()[k].pairs, pairs.counts()[k].retained), counts[k]);
    EXPECT_EQ(first_only.counts()[k].pairs, counts[k].first);
  }
}

// SEDs as read: similar at an SED of at most D over two years or more, the
// lowest SED first; without D none is.
TEST(SitesSimilarPairs, SedsAsReadByTheirThreshold) {
  synthetic::Year y(4, 1);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= i; ++j) y.set(i, j, i == j ? 0.0 : 2.0, false, 2);
  y.set(2, 1, 0.4, false, 2);
  y.set(4, 3, 0.2, false, 3);
  y.set(3, 2, 0.5, false, 2);   // at D
  y.set(4, 1, 0.1, false, 1);   // one year only
  y.set(4, 2, 0.6, false, 5);   // above D
  const std::vector<record::Name> names(4, synthetic::name8("S"));
  const job::JobFacts facts = facts_of(names, {'W', 'S', 'C', 'N'}, 4);
  for (const bool with_d : {true, false}) {
    SCOPED_TRACE(with_d);
    sites::EvidenceSettings settings;
    if (with_d) settings.similar_sed = 0.5;
    sites::BlockEvidence evidence(facts, settings);
    sites::SimilarPairs pairs(4, 10);
    const job::Snapshot s = y.view(true);
    evidence.add(s);
    pairs.add(s, evidence);
    if (!with_d) {
      EXPECT_TRUE(pairs.last().empty());
      EXPECT_EQ(pairs.counts()[0].pairs, 0);
      continue;
    }
    EXPECT_EQ(ends(pairs.last()), (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, 4}, {1, 2}, {2, 3}}));
    EXPECT_EQ(pairs.last()[0].sed, 0.2);
    EXPECT_EQ(pairs.last()[2].sed, 0.5);
    EXPECT_TRUE(std::isnan(pairs.last()[0].evidence.r));
    EXPECT_EQ(pairs.last()[0].evidence.y, 3);
  }
}

TEST(SitesSimilarPairs, HeldBytesWithinTheirBound) {
  synthetic::Job job = synthetic::make_job(90, 4, false, 11);
  // Two years behind every cell, three in the first block: not cumulative
  // from the second, so that many pairs are similar.
  for (std::size_t k = 0; k < job.years.size(); ++k)
    for (std::int32_t& y : job.years[k].y)
      if (y > 0) y = k == 0 ? 3 : 2;
  const job::JobFacts facts = job.facts();
  sites::BlockEvidence evidence(facts, {.similar_r = 0.3, .similar_sed = std::nullopt});
  sites::SimilarPairs pairs(job.L, 25);
  for (const synthetic::Year& y : job.years) {
    const job::Snapshot s = y.view();
    evidence.add(s);
    pairs.add(s, evidence);
  }
  EXPECT_GT(pairs.last().size(), 0u);
  EXPECT_LE(static_cast<std::int64_t>(pairs.held_bytes()), sites::SimilarPairs::bytes_for(job.L, 4, 25));
}

}  // namespace
