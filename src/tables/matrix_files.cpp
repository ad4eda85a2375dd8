#include "tables/matrix_files.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "sites/cells.hpp"
#include "tables/csv.hpp"

namespace tables {

namespace {

// The longest text of a value, "NA" included.
constexpr std::size_t kMaxValueText = 24;

}  // namespace

void MatrixFiles::begin(const job::JobFacts& job) {
  maxl_ = job.dims.maxl < 0 ? 0 : job.dims.maxl;
  sed_ = job.options.measure() == matrices::Measure::Sed;
  fields_.make(job.locations, maxl_, job.location_names);
}

std::int64_t MatrixFiles::memory_bytes(const matrices::Dimensions& dims) const {
  const std::int64_t L = std::max<std::int64_t>(dims.maxl, 0);
  // The fields and a label of each location (a string of it and its CSV
  // field), the retained, and the longest row: its label and every value.
  const std::int64_t labels = L * (2 * (32 + 2 * 256 + 16) + 4);
  const std::int64_t row = 1024 + L * static_cast<std::int64_t>(kMaxValueText + 1);
  return LocationFields::memory_bytes(L) + labels + std::max<std::int64_t>(row, Lines::kPiece) + 2 * kSlack;
}

void MatrixFiles::year(const outputs::Block& block) {
  const job::Snapshot& y = block.snapshot;
  check_snapshot(y, maxl_);
  sites::retained_locations(y, retained_);
  label_retained();

  std::string name = ".matrix-" + std::to_string(y.block) + ".csv";
  record::OutStream& out = files_.open(name);
  lines_.attach(out);
  append_header();
  for (std::size_t a = 0; a < retained_.size(); ++a) append_row(a, block.texts);
  lines_.flush();
  out.close();
}

// The retained locations' labels as CSV fields.
void MatrixFiles::label_retained() {
  matrix_labels(fields_, retained_, plain_);
  labels_.resize(plain_.size());
  for (std::size_t a = 0; a < plain_.size(); ++a) {
    labels_[a].clear();
    append_csv_text(labels_[a], plain_[a]);
  }
}

// The first field names the column of labels: empty, quoted so that a
// matrix without locations still has a header to read.
void MatrixFiles::append_header() {
  std::size_t most = 3;
  for (const std::string& l : labels_) most += l.size() + 1;
  char* p = lines_.begin_line(most);
  if (labels_.empty()) p = put(p, "\"\"");
  for (const std::string& l : labels_) {
    *p++ = ',';
    p = put(p, l);
  }
  *p++ = '\n';
  lines_.end_line(p);
}

void MatrixFiles::append_row(std::size_t a, const outputs::ValueTexts& texts) {
  static_assert(outputs::ValueTexts::kPadding >= kSlack);
  const std::int32_t i = retained_[a];
  const std::size_t n = retained_.size();
  char* p = lines_.begin_line(labels_[a].size() + 1 + n * (kMaxValueText + 1));
  p = put(p, labels_[a]);
  *p++ = ',';
  // Below the diagonal the cells of row i lie side by side: a run of
  // retained locations without an eliminated one between them is copied
  // whole. Above it each cell is in a later row of the triangle.
  for (std::size_t b = 0; b < a;) {
    std::size_t e = b + 1;
    while (e < a && retained_[e] == retained_[e - 1] + 1) ++e;
    p = put(p, texts.run(i, retained_[b], retained_[e - 1]));
    b = e;
  }
  p = put(p, sed_ ? "0," : "1,");
  for (std::size_t b = a + 1; b < n; ++b) p = put_short(p, texts.cell(retained_[b], i));
  p[-1] = '\n';  // the last field's comma
  lines_.end_line(p);
}

}  // namespace tables
