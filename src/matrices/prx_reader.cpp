#include "matrices/prx_reader.hpp"

#include <algorithm>
#include <string>

namespace matrices {

std::string_view matrix_words(BlockMatrix m) {
  switch (m) {
    case BlockMatrix::PII: return "the proximities (PII)";
    case BlockMatrix::EII: return "the genotype comparisons (EII)";
    case BlockMatrix::ZII: return "the location comparisons (ZII)";
    case BlockMatrix::KII: return "the year comparisons (KII)";
  }
  return "the matrix";
}

std::string_view marginal_name(BlockMatrix m) {
  switch (m) {
    case BlockMatrix::EII: return "g_com";
    case BlockMatrix::ZII: return "l_com";
    case BlockMatrix::KII: return "y_com";
    case BlockMatrix::PII: break;
  }
  return {};
}

namespace {

std::string count_of(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + ' ' + std::string(n == 1 ? one : many);
}

// Where the block ended: the matrix, its row and how much of the row was
// there when the file ended.
std::string cut_short(BlockMatrix m, std::int64_t row, std::int32_t maxl, std::size_t reached) {
  std::string d(matrix_words(m));
  d += " end in row " + std::to_string(row) + " of " + std::to_string(maxl);
  const std::string_view marginal = marginal_name(m);
  const auto cells = static_cast<std::size_t>(row);
  if (marginal.empty()) {
    d += reached == 0 ? ", before its first value" : ", after " + std::to_string(reached) + " of its " +
                                                          count_of(cells, "value", "values");
  } else if (reached == 0) {
    d += ", before its marginal " + std::string(marginal);
  } else {
    d += ", after its marginal " + std::string(marginal) + " and " + std::to_string(reached - 1) + " of its " +
         count_of(cells, "cell", "cells");
  }
  return d + "; the year block of the PRX file is incomplete";
}

// Notes where each row begins and what the read of a row found besides its
// values: a decimal comma, values left over.
class RowNotes {
 public:
  RowNotes(record::InStream& prx, std::span<std::int64_t> row_records, std::int32_t maxl, BlockFindings& found)
      : prx_(prx), records_(row_records), maxl_(maxl), found_(found) {}

  void begin(BlockMatrix m, std::int64_t i) {
    matrix_ = m;
    row_ = i;
    const std::size_t at = static_cast<std::size_t>(m) * static_cast<std::size_t>(maxl_) + static_cast<std::size_t>(i - 1);
    if (at < records_.size()) records_[at] = prx_.record();
  }
  void end(BlockMatrix m, std::int64_t i) {
    if (const record::SplitValue split = prx_.decimal_comma(); !split.text.empty()) {
      // What the comma left over is explained by the comma.
      if (found_.comma_rows++ > 0) return;
      found_.first_comma =
          CommaRow{static_cast<std::int32_t>(i), split.record, std::string(split.text), split.comma, split.second_read};
      return;
    }
    note_unfilled(m, i);
    if (!prx_.left_over()) return;
    if (found_.left_over_rows++ > 0) return;
    found_.first_left_over =
        LeftOverRow{m, static_cast<std::int32_t>(i), prx_.value_record(), std::string(prx_.left_over_text())};
  }

  // What the row's read left without a value; a count row's first variable
  // is its marginal.
  void note_unfilled(BlockMatrix m, std::int64_t i) {
    const record::InStream::Unfilled u = prx_.unfilled();
    if (u.count == 0) return;
    if (found_.unfilled == 0) {
      const auto first = static_cast<std::int32_t>(u.first);
      const std::int32_t column = m == BlockMatrix::PII ? first + 1 : first;
      found_.first_unfilled = UnfilledCell{m, static_cast<std::int32_t>(i), column, u.record, std::string(u.text)};
    }
    found_.unfilled += static_cast<std::int64_t>(u.count);
  }

  // The fatal end of file met in the row begun last, told by the matrix
  // and row it cut short.
  [[noreturn]] void ended(const record::RecordError& e) const {
    throw e.restated(cut_short(matrix_, row_, maxl_, prx_.reached_at_end()));
  }

 private:
  record::InStream& prx_;
  std::span<std::int64_t> records_;
  std::int32_t maxl_;
  BlockFindings& found_;
  BlockMatrix matrix_ = BlockMatrix::PII;
  std::int64_t row_ = 0;
};

// Count rows: the marginal first, then the row of the triangle. Whatever a
// row leaves unread (a null value, a slash) is 0, never a value of the
// previous year block; each row is cleared as it comes, so that a block
// touches only the memory its rows fill.
void read_count_rows(record::InStream& prx, const CountTriangle& counts, std::int32_t maxl, BlockMatrix m,
                     RowNotes& notes) {
  for (std::int64_t i = 1; i <= maxl; ++i) {
    notes.begin(m, i);
    std::int32_t& marginal = counts.marginal[static_cast<std::size_t>(i - 1)];
    const std::span<std::int32_t> cells = counts.cells.subspan(row_start(i), static_cast<std::size_t>(i));
    marginal = 0;
    std::fill(cells.begin(), cells.end(), 0);
    prx.read_free({marginal, cells});
    notes.end(m, i);
  }
}

}  // namespace

BlockFindings read_year_block(record::InStream& prx, YearState& year, std::span<std::int64_t> row_records) {
  BlockFindings found;
  RowNotes notes(prx, row_records, year.maxl, found);
  try {
    for (std::int64_t i = 1; i <= year.maxl; ++i) {
      notes.begin(BlockMatrix::PII, i);
      const std::span<double> row = year.proximity.subspan(row_start(i), static_cast<std::size_t>(i));
      std::fill(row.begin(), row.end(), 0.0);
      prx.read_free({row});
      notes.end(BlockMatrix::PII, i);
    }
    read_count_rows(prx, year.genotype, year.maxl, BlockMatrix::EII, notes);
    read_count_rows(prx, year.location, year.maxl, BlockMatrix::ZII, notes);
    read_count_rows(prx, year.year, year.maxl, BlockMatrix::KII, notes);
  } catch (const record::RecordError& e) {
    if (e.fault() != record::Fault::EndOfFile) throw;
    notes.ended(e);
  }
  return found;
}

}  // namespace matrices
