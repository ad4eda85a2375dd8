#include "tables/pairs_table.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "matrices/triangle.hpp"
#include "outputs/pieces.hpp"
#include "tables/csv.hpp"
#include "tables/pair_fields.hpp"

namespace tables {

namespace {

constexpr std::string_view kHeader =
    "year,year_index,block,loc1,loc1_name,loc2,loc2_name,measure,value,n_genotypes,n_locations,n_years,"
    "in_reduced,r,r_low,r_high,year_r,loo_min_r,similar\n";

// The longest text of a real, and of the rest of a row after its names:
// the value, three counts, in_reduced, five reals and similar, each with
// its comma, and the line end.
constexpr std::size_t kRealText = 25;
constexpr std::size_t kRowRest = kRealText + 3 * 12 + 2 + 5 * kRealText + 3 + 1;

// The rows of a block in pieces of at most about this many bytes (each
// piece's rows counted at the longest a row of the block can be), made side
// by side where there are processors to spare.
constexpr std::size_t kPieceBytes = std::size_t{4} << 20;

// The longest a row can be whatever the names: two location fields and the
// block's leading fields, each at most 256 characters of 4 bytes, and the
// rest of the row.
constexpr std::int64_t kLongestRow = 2 * (2 * 256 * 4 + 64) + static_cast<std::int64_t>(kRowRest);

}  // namespace

void PairsTable::begin(const job::JobFacts& job) {
  maxl_ = job.dims.maxl < 0 ? 0 : job.dims.maxl;
  sed_ = job.options.measure() == matrices::Measure::Sed;
  fields_.make(job.locations, maxl_, job.location_names);
  longest_field_ = 0;
  for (std::int32_t k = 1; k <= maxl_; ++k) longest_field_ = std::max(longest_field_, fields_.field(k).size());
  out_.write_bytes(kHeader);
  header_written_ = true;
}

void PairsTable::end(const outputs::JobEnd&) {
  if (!header_written_) out_.write_bytes(kHeader);
}

std::int64_t PairsTable::memory_bytes(const matrices::Dimensions& dims) const {
  const std::int64_t L = std::max<std::int64_t>(dims.maxl, 0);
  // The fields, the piece of rows gathering with its longest line, the
  // leading fields of a block and of a row of the triangle, and the pieces
  // made side by side: each the rows that fill kPieceBytes and a triangle
  // row more.
  const std::int64_t piece = static_cast<std::int64_t>(kPieceBytes + kSlack) + L * kLongestRow;
  return LocationFields::memory_bytes(L) + static_cast<std::int64_t>(Lines::kPiece + 2 * kSlack) +
         3 * kLongestRow + static_cast<std::int64_t>(outputs::pieces_at_once()) * piece;
}

// The evidence of cell c after its in_reduced: r, its interval, year_r,
// loo_min_r and similar. `value` is the text of the cell's value with its
// comma, which r shares where it is the value itself.
char* PairsTable::append_evidence(char* p, const outputs::Block& block, std::size_t c,
                                  std::string_view value) const {
  const PairFields f = pair_fields(block.evidence, c);
  if (!block.evidence.correlations()) {
    p = put(p, ",NA,NA,NA,NA,NA,");
  } else {
    const sites::PairEvidence& pair = f.evidence;
    *p++ = ',';
    char* const r_text = p;
    if (!std::isnan(pair.r) && pair.r == block.snapshot.values[c]) {
      p = put_short(p, value);
    } else {
      p = append_real_field(p, pair.r);
    }
    const std::string_view r_field(r_text, static_cast<std::size_t>(p - r_text));
    p = append_real_field(p, pair.interval.low);
    p = append_real_field(p, pair.interval.high);
    // The first year's own r is the block's r.
    p = !std::isnan(pair.year_r) && pair.year_r == pair.r ? put(p, r_field) : append_real_field(p, pair.year_r);
    p = append_real_field(p, pair.loo_min_r);
  }
  if (f.similar < 0) return put(p, "NA\n");
  *p++ = f.similar != 0 ? '1' : '0';
  *p++ = '\n';
  return p;
}

// Rows in the order of the packed triangle, by the second location and then
// the first: the order of the PRX and EMA rows, in which the four triangles
// are read straight through. What is the same for a whole row of the
// triangle (the block, the second location, the measure) is put together
// once.
void PairsTable::year(const outputs::Block& block) {
  check_snapshot(block.snapshot, maxl_);
  std::string prefix = block_prefix(block.snapshot);
  const std::size_t prefix_length = prefix.size();
  prefix.append(kSlack, '\0');
  const std::string_view block_fields(prefix.data(), prefix_length);
  // Each piece: the rows of the triangle from one row to the next piece's,
  // its room taken at once for its rows at their longest.
  const std::size_t longest_row = block_fields.size() + 2 * longest_field_ + 4 + kRowRest;
  const std::size_t rows_per_piece = std::max<std::size_t>(1, kPieceBytes / longest_row);
  std::vector<std::int32_t> starts;
  std::size_t rows = rows_per_piece;
  for (std::int32_t i = 2; i <= maxl_; rows += static_cast<std::size_t>(i - 1), ++i) {
    if (rows >= rows_per_piece) {
      starts.push_back(i);
      rows = 0;
    }
  }
  starts.push_back(maxl_ + 1);
  outputs::make_in_order<LinePiece>(
      starts.size() - 1, outputs::pieces_at_once(),
      [&](std::size_t k, LinePiece& piece) {
        const auto rows_before = [](std::size_t i) { return (i - 1) * (i - 2) / 2; };
        const std::size_t first = static_cast<std::size_t>(starts[k]), end = static_cast<std::size_t>(starts[k + 1]);
        piece.reserve((rows_before(end) - rows_before(first)) * longest_row + kSlack);
        append_rows(piece, block, block_fields, starts[k], starts[k + 1]);
      },
      [&](const LinePiece& piece) { lines_.put_lines(piece.text()); });
  lines_.flush();
}

void PairsTable::append_rows(LinePiece& out, const outputs::Block& block, std::string_view block_fields,
                             std::int32_t first, std::int32_t end) const {
  static_assert(outputs::ValueTexts::kPadding >= kSlack);
  const job::Snapshot& y = block.snapshot;
  std::string row;
  for (std::int32_t i = first; i < end; ++i) {
    row.assign(fields_.field(i));
    row += sed_ ? "sed," : "r,";
    const std::size_t row_length = row.size();
    row.append(kSlack, '\0');
    const std::string_view row_fields(row.data(), row_length);
    const std::size_t most = block_fields.size() + longest_field_ + row_length + kRowRest;
    const bool i_retained = y.status[static_cast<std::size_t>(i - 1)] > 0;
    std::size_t c = matrices::row_start(i);
    for (std::int32_t j = 1; j < i; ++j, ++c) {
      char* p = out.begin_line(most);
      p = put_short(p, block_fields);
      p = put_short(p, fields_.field(j));
      p = put_short(p, row_fields);
      const std::string_view value = block.texts.cell(i, j);
      p = put_short(p, value);
      p = fmt::format_to(p, FMT_COMPILE("{},{},{},"), y.genotype_counts[c], y.location_counts[c], y.year_counts[c]);
      *p++ = i_retained && y.status[static_cast<std::size_t>(j - 1)] > 0 ? '1' : '0';
      p = append_evidence(p, block, c, value);
      out.end_line(p);
    }
  }
}

}  // namespace tables
