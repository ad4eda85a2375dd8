#include "matrices/prx_reader.hpp"

#include <algorithm>

namespace matrices {

namespace {

void clear(const CountTriangle& counts, std::size_t ntm, std::size_t maxl) {
  std::fill_n(counts.cells.begin(), ntm, 0);
  std::fill_n(counts.marginal.begin(), maxl, 0);
}

// Notes where each row begins and what the read of a row left over.
class RowNotes {
 public:
  RowNotes(record::InStream& prx, std::span<std::int64_t> row_records, std::int32_t maxl, BlockFindings& found)
      : prx_(prx), records_(row_records), maxl_(maxl), found_(found) {}

  void begin(BlockMatrix m, std::int64_t i) {
    const std::size_t at = static_cast<std::size_t>(m) * static_cast<std::size_t>(maxl_) + static_cast<std::size_t>(i - 1);
    if (at < records_.size()) records_[at] = prx_.record();
  }
  void end(BlockMatrix m, std::int64_t i) {
    if (!prx_.left_over()) return;
    if (found_.left_over_rows++ > 0) return;
    found_.first_left_over = LeftOverRow{m,
                                         static_cast<std::int32_t>(i),
                                         prx_.value_record(),
                                         std::string(prx_.last_value()),
                                         prx_.left_over_after_comma(),
                                         std::string(prx_.left_over_text())};
  }

 private:
  record::InStream& prx_;
  std::span<std::int64_t> records_;
  std::int32_t maxl_;
  BlockFindings& found_;
};

// Count rows: the marginal first, then the row of the triangle.
void read_count_rows(record::InStream& prx, const CountTriangle& counts, std::int32_t maxl, BlockMatrix m,
                     RowNotes& notes) {
  for (std::int64_t i = 1; i <= maxl; ++i) {
    notes.begin(m, i);
    prx.read_free({counts.marginal[static_cast<std::size_t>(i - 1)],
                   counts.cells.subspan(row_start(i), static_cast<std::size_t>(i))});
    notes.end(m, i);
  }
}

}  // namespace

BlockFindings read_year_block(record::InStream& prx, YearState& year, std::span<std::int64_t> row_records) {
  // Whatever a row leaves unread (a null value, a slash) is 0, never a value
  // of the previous year block.
  const std::size_t ntm = year.cells();
  const std::size_t L = static_cast<std::size_t>(year.maxl);
  std::fill_n(year.proximity.begin(), ntm, 0.0);
  clear(year.genotype, ntm, L);
  clear(year.location, ntm, L);
  clear(year.year, ntm, L);

  BlockFindings found;
  RowNotes notes(prx, row_records, year.maxl, found);
  for (std::int64_t i = 1; i <= year.maxl; ++i) {
    notes.begin(BlockMatrix::PII, i);
    prx.read_free({year.proximity.subspan(row_start(i), static_cast<std::size_t>(i))});
    notes.end(BlockMatrix::PII, i);
  }
  read_count_rows(prx, year.genotype, year.maxl, BlockMatrix::EII, notes);
  read_count_rows(prx, year.location, year.maxl, BlockMatrix::ZII, notes);
  read_count_rows(prx, year.year, year.maxl, BlockMatrix::KII, notes);
  return found;
}

}  // namespace matrices
