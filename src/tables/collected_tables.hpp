#pragma once
// The rows of the tables kept in memory as columns instead of written as
// CSV, for the R package's data frames: the same rows as the pairs, the
// locations, the drop order and the keep tables, taken from the same
// shared row content (LocationRows, pair_fields, the decision of the last
// block), with numbers as numbers and a missing value as NaN or a flag. Each
// block's retained locations and the leaf order of its clustering, which
// orders the report's heatmap, and the groups of the last block with their
// evidence and history come along.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "outputs/added_output.hpp"
#include "sites/decision.hpp"
#include "sites/groups.hpp"
#include "tables/decision_tables.hpp"
#include "tables/location_fields.hpp"
#include "tables/location_rows.hpp"

namespace tables {

// The cells between two different locations of every block, block after
// block, each block's in the order of the pairs table (by the second
// location, then the first): entry r of a block is the pair of the packed
// triangle's strict cell r.
// Columns that grow by a block's rows at a time, filled in parts side by
// side: they leave their new room uncleared, for the part that fills it.
template <class T>
struct UnclearedRoom : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnclearedRoom<U>;
  };
  UnclearedRoom() = default;
  template <class U>
  UnclearedRoom(const UnclearedRoom<U>&) {}
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <class T>
using PairColumn = std::vector<T, UnclearedRoom<T>>;

struct PairColumns {
  PairColumn<double> value;  // as after averaging; empty cells are those with n_years 0
  PairColumn<std::int32_t> n_genotypes, n_locations, n_years;
  PairColumn<std::uint8_t> in_reduced;
  PairColumn<double> r, r_low, r_high, year_r, loo_min_r;  // NaN for NA
  PairColumn<std::int8_t> similar;                         // -1 for NA
};

// One row of the locations table.
struct LocationRow {
  std::int32_t status = 0;  // 1 retained, 0 eliminated, -1 no comparisons
  std::int32_t elimination_order = 0;  // 0 for NA, and every field of the elimination NA with it
  std::int32_t empty_cells = 0;
  bool decided_known = false;  // the counts that decided it stayed within 32 bits
  std::int32_t decided_g_com = 0, decided_l_com = 0, decided_y_com = 0;
  std::int32_t reason = -1;  // into CollectedTables::reasons
  std::int64_t g_com = 0, l_com = 0, y_com = 0;
  std::int32_t years_tested = 0;  // 0: own_r is NA
  double own_r = 0;
  Partners partners;  // count 0: mean NA; nearest 0: smallest, largest and nearest NA
  std::int32_t label = -1;  // into the block's labels, -1 for NA
  std::int32_t group = 0;   // 0 for NA
};

struct CollectedBlock {
  std::int32_t block = 0, year = 0;
  std::string year_name;  // as the tables show it
  std::vector<std::int32_t> retained;  // ascending
  std::vector<std::string> labels;     // of `retained`, as in the matrix file
  std::vector<std::int32_t> leaves;    // the report's leaf order: positions into `retained`
  std::vector<LocationRow> locations;  // by location number - 1
};

// Everything the tables of one job hold.
struct CollectedTables {
  // The job's title without trailing blanks, its counts, and whether its
  // values are SEDs, whether it has r and whether its pairs are judged.
  std::string title;
  matrices::Dimensions dims{};
  bool sed = false, correlations = false, judged = false;
  // Each location's name as the tables show it (by number - 1).
  std::vector<std::string> names;
  std::vector<CollectedBlock> blocks;
  PairColumns pairs;
  std::vector<std::string> reasons;
  // The last block's decision; none for a job without blocks.
  std::optional<sites::Decision> decision;
  // The groups of two or more sites of the last block, with their evidence
  // and how they stood in every earlier block.
  std::vector<sites::SiteGroup> groups;
  std::vector<std::string> warnings;
  std::string refusal;
};

// Told, on the outputs' thread, of the job's dimensions once begin() has
// them and of each block once its pairs are in the columns, so that a
// reader on another thread can take a block's rows while later blocks come.
class CollectionWatch {
 public:
  virtual ~CollectionWatch() = default;
  virtual void begun(const matrices::Dimensions& dims) = 0;
  virtual void taken(const CollectedBlock& block) = 0;
};

// The added output that collects them.
class TableCollector final : public outputs::AddedOutput {
 public:
  bool shows_groups() const override { return true; }
  bool shows_tree() const override { return true; }
  bool shows_decision() const override { return true; }
  std::int64_t memory_bytes(const matrices::Dimensions& dims) const override;
  void begin(const job::JobFacts& job) override;
  void year(const outputs::Block& block) override;
  void end(const outputs::JobEnd& end) override;

  // Complete once end() has returned.
  const CollectedTables& tables() const { return tables_; }

  void watch(CollectionWatch* watch) { watch_ = watch; }
  // The names, complete once the watch is told the job has begun.
  const std::vector<std::string>& names() const { return tables_.names; }
  // The pairs' columns, for the watch's reader: a block's rows, once it has
  // been taken, while holding columns_lock(), under which a block that needs
  // more room than the columns were given moves them.
  const PairColumns& pair_columns() const { return tables_.pairs; }
  std::mutex& columns_lock() { return columns_lock_; }

 private:
  void take_pairs(const outputs::Block& block);
  // The pairs of the triangle's rows first to end - 1, from row `from` of
  // the columns on.
  void take_pair_rows(const outputs::Block& block, std::size_t from, std::int32_t first, std::int32_t end);
  void take_locations(const outputs::Block& block, CollectedBlock& to);

  CollectedTables tables_;
  std::span<const record::Name> name_table_;
  LocationFields fields_;
  LocationRows rows_;
  std::optional<sites::GroupHistory> history_;
  CollectionWatch* watch_ = nullptr;
  std::mutex columns_lock_;
  std::size_t reserved_pairs_ = 0;  // the pairs every column has room for
};

}  // namespace tables
