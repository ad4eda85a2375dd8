#include "tables/collected_tables.hpp"

#include <algorithm>

#include "matrices/triangle.hpp"
#include "outputs/pieces.hpp"
#include "record/text.hpp"
#include "sites/block_evidence.hpp"
#include "tables/csv.hpp"
#include "tables/pair_fields.hpp"

namespace tables {

namespace {

// The pairs of the triangle's rows before row i (each row i holds i - 1).
std::size_t pairs_before(std::int32_t i) {
  return static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(i - 2) / 2;
}

template <class... Columns>
void reserve_each(std::size_t n, Columns&... columns) {
  (columns.reserve(n), ...);
}

template <class... Columns>
void grow_each(std::size_t n, Columns&... columns) {
  (columns.resize(columns.size() + n), ...);
}

}  // namespace

std::int64_t TableCollector::memory_bytes(const matrices::Dimensions& dims) const {
  const std::int64_t L = std::max<std::int64_t>(dims.maxl, 0);
  const std::int64_t blocks = std::max<std::int64_t>(dims.maxy, 1);
  // Each pair's six reals, three counts and two flags, in vectors that hold
  // every block from the start; each location's row, label, retained place
  // and leaf; the reasons; the names.
  const std::int64_t pair = 6 * 8 + 3 * 4 + 2;
  const std::int64_t cells = L * (L - 1) / 2;
  const std::int64_t per_location = static_cast<std::int64_t>(sizeof(LocationRow)) + 2 * (32 + 2 * 256) + 2 * 4 + 512;
  return blocks * cells * pair + blocks * L * per_location + 2 * LocationFields::memory_bytes(L) +
         sites::GroupHistory::bytes_for(dims.maxl, blocks);
}

void TableCollector::begin(const job::JobFacts& job) {
  CollectedTables& t = tables_;
  t.title = std::string(record::trim_blanks(job.title));
  t.dims = job.dims;
  t.sed = job.options.measure() == matrices::Measure::Sed;
  t.correlations = sites::correlation_job(job.options);
  const std::int32_t L = std::max(job.dims.maxl, 0);
  fields_.make(job.locations, L, job.location_names);
  name_table_ = job.locations;
  t.names.clear();
  for (std::int32_t k = 1; k <= L; ++k) t.names.push_back(fields_.plain(k));
  rows_.begin(L, t.sed);
  history_.emplace(L, t.sed);
  // Room for the pairs of every block at once: a job has at most MAXY
  // blocks, and columns that grow block by block would copy what they hold.
  const std::size_t all = static_cast<std::size_t>(std::max(job.dims.maxy, 1)) * static_cast<std::size_t>(L) *
                          static_cast<std::size_t>(std::max(L - 1, 0)) / 2;
  PairColumns& p = t.pairs;
  reserved_pairs_ = all;
  reserve_each(all, p.value, p.r, p.r_low, p.r_high, p.year_r, p.loo_min_r);
  reserve_each(all, p.n_genotypes, p.n_locations, p.n_years);
  reserve_each(all, p.in_reduced);
  reserve_each(all, p.similar);
  if (watch_ != nullptr) watch_->begun(t.dims);
}

void TableCollector::year(const outputs::Block& block) {
  const job::Snapshot& y = block.snapshot;
  check_snapshot(y, tables_.dims.maxl);
  tables_.judged = block.evidence.judged();
  CollectedBlock b;
  b.block = y.block;
  b.year = y.year;
  b.year_name = cell_name(std::string_view(y.year_name.data(), y.year_name.size()));
  take_pairs(block);
  take_locations(block, b);
  b.leaves = block.groups.tree.leaves;
  history_->add(y, block.groups, block.evidence);
  tables_.blocks.push_back(std::move(b));
  if (watch_ != nullptr) watch_->taken(tables_.blocks.back());
}

void TableCollector::take_pairs(const outputs::Block& block) {
  const std::int32_t L = std::max(tables_.dims.maxl, 0);
  PairColumns& p = tables_.pairs;
  const std::size_t from = p.value.size();
  const std::size_t cells = static_cast<std::size_t>(L) * static_cast<std::size_t>(std::max(L - 1, 0)) / 2;
  {
    // Columns that must move (a job of more blocks than its header's years)
    // move while no reader takes rows from them.
    std::unique_lock<std::mutex> moving(columns_lock_, std::defer_lock);
    if (from + cells > reserved_pairs_) moving.lock();
    grow_each(cells, p.value, p.r, p.r_low, p.r_high, p.year_r, p.loo_min_r);
    grow_each(cells, p.n_genotypes, p.n_locations, p.n_years);
    grow_each(cells, p.in_reduced);
    grow_each(cells, p.similar);
  }
  // The triangle's rows in parts of about as many cells each, side by side:
  // every part fills rows of its own.
  const std::size_t parts = std::max<std::size_t>(1, std::min(outputs::pieces_at_once(), cells / 16384));
  std::vector<std::int32_t> starts{2};
  for (std::int32_t i = 2; i <= L; ++i) {
    if (starts.size() < parts && i > starts.back() && pairs_before(i) >= starts.size() * cells / parts) {
      starts.push_back(i);
    }
  }
  starts.push_back(L + 1);
  outputs::run_parts(starts.size() - 1,
                     [&](std::size_t k) { take_pair_rows(block, from, starts[k], starts[k + 1]); });
}

void TableCollector::take_pair_rows(const outputs::Block& block, std::size_t from, std::int32_t first,
                                    std::int32_t end) {
  const job::Snapshot& y = block.snapshot;
  PairColumns& p = tables_.pairs;
  std::size_t row = from + pairs_before(first);
  for (std::int32_t i = first; i < end; ++i) {
    const bool i_retained = y.status[static_cast<std::size_t>(i - 1)] > 0;
    std::size_t c = matrices::row_start(i);
    for (std::int32_t j = 1; j < i; ++j, ++c, ++row) {
      p.value[row] = y.values[c];
      p.n_genotypes[row] = y.genotype_counts[c];
      p.n_locations[row] = y.location_counts[c];
      p.n_years[row] = y.year_counts[c];
      p.in_reduced[row] = i_retained && y.status[static_cast<std::size_t>(j - 1)] > 0 ? 1 : 0;
      const PairFields f = pair_fields(block.evidence, c);
      p.r[row] = f.evidence.r;
      p.r_low[row] = f.evidence.interval.low;
      p.r_high[row] = f.evidence.interval.high;
      p.year_r[row] = f.evidence.year_r;
      p.loo_min_r[row] = f.evidence.loo_min_r;
      p.similar[row] = f.similar;
    }
  }
}

void TableCollector::take_locations(const outputs::Block& block, CollectedBlock& to) {
  const job::Snapshot& y = block.snapshot;
  rows_.take(block, fields_);
  to.retained.assign(rows_.retained().begin(), rows_.retained().end());
  to.labels.assign(rows_.labels().begin(), rows_.labels().end());
  const std::int32_t L = std::max(tables_.dims.maxl, 0);
  to.locations.resize(static_cast<std::size_t>(L));
  for (std::int32_t k = 1; k <= L; ++k) {
    LocationRow& row = to.locations[static_cast<std::size_t>(k - 1)];
    row.status = y.status[static_cast<std::size_t>(k - 1)];
    row.elimination_order = rows_.elimination_order(k);
    if (row.elimination_order > 0) {
      const screening::Elimination& e = rows_.elimination(k);
      row.empty_cells = e.empty_cells;
      row.decided_known = !y.screening_wrapped;
      row.decided_g_com = e.g_com;
      row.decided_l_com = e.l_com;
      row.decided_y_com = e.y_com;
      row.reason = static_cast<std::int32_t>(tables_.reasons.size());
      tables_.reasons.push_back(elimination_reason(e, name_table_, y.screening_wrapped));
    }
    row.g_com = job::true_marginal(y, 0, k);
    row.l_com = job::true_marginal(y, 1, k);
    row.y_com = job::true_marginal(y, 2, k);
    const std::size_t own = matrices::cell(k, k);
    row.years_tested = y.year_counts[own];
    row.own_r = y.values[own];
    row.partners = rows_.partners(k);
    if (const std::string* label = rows_.label(k)) {
      row.label = static_cast<std::int32_t>(label - rows_.labels().data());
    }
    row.group = rows_.group(k);
  }
}

void TableCollector::end(const outputs::JobEnd& end) {
  tables_.warnings.assign(end.warnings.begin(), end.warnings.end());
  tables_.refusal = std::string(end.refusal);
  if (end.decision != nullptr) tables_.decision = *end.decision;
  if (history_) tables_.groups = history_->last_groups();
}

}  // namespace tables
