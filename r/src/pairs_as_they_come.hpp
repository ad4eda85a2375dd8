#pragma once
// The pairs' data frame made block by block on R's thread while the job
// runs on a thread of its own: R's columns are taken once the job's
// dimensions are known, for as many blocks as its header has years, and
// each block's rows are filled as soon as the tables collector has taken
// them. Where that cannot be (no thread, no memory for the columns, a job
// whose blocks are not its header's years), the same frame is made from the
// collector's columns after the job (pairs_after_job).

#include <Rcpp.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "tables/collected_tables.hpp"

namespace proxscreen_r {

// What the collector tells, kept for R's thread.
class PairsWatch final : public tables::CollectionWatch {
 public:
  struct BlockFacts {
    std::int32_t block = 0, year = 0;
    std::string year_name;
  };

  void begun(const matrices::Dimensions& dims) override;
  void taken(const tables::CollectedBlock& block) override;
  // The job has ended, as it did.
  void ended();

  // What R's thread does next: waits until the job has begun, a block not
  // yet filled has been taken, or the job has ended.
  struct Next {
    bool begun = false, ended = false;
    matrices::Dimensions dims{};
    std::vector<BlockFacts> blocks;  // taken and not yet handed out
  };
  Next wait(bool begun_seen);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool begun_ = false, ended_ = false;
  matrices::Dimensions dims_{};
  std::vector<BlockFacts> blocks_;
};

class PairsAsTheyCome {
 public:
  // R's columns for `dims.maxy` blocks; false where R has no memory for
  // them (the frame is then made after the job).
  bool begin(const matrices::Dimensions& dims, bool sed, const std::vector<std::string>& names);
  // The rows of the next block from the collector's columns.
  void fill(const PairsWatch::BlockFacts& block, tables::TableCollector& collector);
  // The data frame, when every block of the header was filled and no
  // other came; else NULL.
  Rcpp::RObject frame(std::size_t blocks) const;

 private:
  bool ready_ = false;
  std::int32_t maxl_ = 0;
  std::size_t cells_ = 0, capacity_blocks_ = 0, filled_ = 0;
  Rcpp::List columns_;
  Rcpp::CharacterVector names_;
  SEXP word_ = R_NilValue;
};

// The pairs' data frame of the blocks the collector has taken, made after
// the job; an R error where R has no memory for it.
Rcpp::RObject pairs_after_job(tables::TableCollector& collector);

}  // namespace proxscreen_r
