#pragma once
// The years' own values of a cumulative PRX file. The blocks of a PRX file
// are cumulative: a block's cell sums every year compared up to it. The file
// is cumulative so far when every count (EII, ZII, KII) of every cell is at
// least that of the same cell in the previous block; once a block breaks
// that, the file is not cumulative from there on and each block counts as its
// own year. The years are the blocks in file order, whatever year index they
// were read with.
//
// While the file is cumulative, a block's increments over the previous block
// (PII, EII, ZII and KII as read, before averaging) are that year's own sums,
// and for each cell:
// - year_r, the year's own r, is averaged and back-transformed from the
//   increments exactly as a block's r is (matrices/averages.hpp); NaN where
//   the pair was not compared that year (its KII increment is 0).
// - loo_min_r (leave one year out) is the smallest r of the cell's sums in
//   this block less one year's increment, over the years that added to it
//   (those whose KII increment is positive); NaN when fewer than two years
//   added to it.
// Both are NaN everywhere once the file is not cumulative.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "matrices/options.hpp"

namespace sites {

// A block as read from the PRX file, before averaging: packed triangles over
// the locations, diagonal included.
struct RawBlock {
  std::span<const double> sums;                                               // PII
  std::span<const std::int32_t> genotype_counts, location_counts, year_counts;  // EII, ZII, KII
};

// Where a PRX file stopped being cumulative: the first cell, in the order of
// the packed triangle, one of whose counts fell below the block before.
struct CumulationBreak {
  std::int32_t block = 0;  // the block that broke it, from 1 in the order taken in
  std::size_t cell = 0;    // packed position (matrices/triangle.hpp)
  char matrix = 'E';       // E, Z or K: EII, ZII or KII, the first of them that fell
  std::int32_t before = 0, after = 0;
};

class YearIncrements {
 public:
  // For a job of `locations` locations averaged as `options` say (weighted
  // or not, back-transformed or not).
  YearIncrements(std::int32_t locations, const matrices::Options& options);

  // Takes in the next block of the file.
  void add(const RawBlock& block);
  // The same in two steps, so that the second can be spread over threads:
  // take_in() the block, then work_out() each of `parts` parts of its cells,
  // in any order and side by side, each part on one thread.
  void take_in(const RawBlock& block, std::size_t parts);
  void work_out(const RawBlock& block, std::size_t part);

  // Of the last block taken in, valid until the next add(): whether the file
  // has been cumulative up to it, and each cell's year_r and loo_min_r.
  bool cumulative() const { return cumulative_; }
  std::span<const double> year_r() const { return year_r_; }
  std::span<const double> loo_min_r() const { return loo_min_r_; }
  std::int32_t blocks() const { return blocks_; }
  // Where the file stopped being cumulative, once it has.
  const std::optional<CumulationBreak>& cumulation_break() const { return break_; }

 private:
  // One year's increments, as much of them as its r left out needs: the sums,
  // the counts they are averaged over, the location counts where they guard
  // the back-transform apart from those, and whether the year added a
  // comparison to the cell.
  struct Year {
    std::vector<double> sums;
    std::vector<std::int32_t> divisor, location;
    std::vector<std::uint8_t> compared;
  };

  // A part's working memory: a stretch of cells averaged and back-
  // transformed as a block's are, a stretch at a time so that it stays in the
  // cache while every year's remainder passes through it; of the stretch,
  // each year's remainder averaged with the location counts that guard its
  // back-transform, and the least average of those turned back.
  struct Scratch {
    std::vector<double> sums;
    std::vector<std::int32_t> divisor, location;
    std::vector<double> averages, least;
    std::vector<std::int32_t> guards;
  };

  std::optional<CumulationBreak> first_fall(const RawBlock& block) const;
  void stop_being_cumulative();
  void keep_increments(const RawBlock& block);
  void own_values(Scratch& s, std::size_t from, std::size_t to);
  void leave_one_out(Scratch& s, const RawBlock& block, std::size_t from, std::size_t to);
  void remainder(Scratch& s, const RawBlock& block, const Year& y, std::size_t from, std::size_t count) const;
  void turn_back_least(Scratch& s, std::size_t from, std::size_t count);
  void average_scratch(Scratch& s, std::size_t count) const;

  std::size_t cells_;
  bool weighted_, back_transformed_;
  bool cumulative_ = true;
  std::int32_t blocks_ = 0;
  std::optional<CumulationBreak> break_;
  // The previous block as read, which the next one's increments are taken
  // from, and every year's increments, which the leave-one-out values of
  // every later block are taken from: for each year and cell a real, a count
  // and a flag (two counts for weighted z values), all given up when the file
  // stops being cumulative.
  std::vector<double> previous_sums_;
  std::vector<std::int32_t> previous_genotype_, previous_location_, previous_year_;
  std::vector<Year> years_;
  // Per cell: the years that added a comparison, counted up to two.
  std::vector<std::uint8_t> years_added_;
  std::vector<double> year_r_, loo_min_r_;
  std::vector<Scratch> scratch_;  // one a part
  std::size_t parts_ = 1;
};

}  // namespace sites
