#include "tables/matrix_files.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "sites/closeness.hpp"
#include "tables/csv.hpp"

namespace tables {

namespace {

// Texts that R or pandas read as a missing value by default: a matrix label
// that reads so would lose its row, so it takes the location's number.
// The longest text of a value, "NA" included.
constexpr std::size_t kMaxValueText = 24;

constexpr std::string_view kMissingWords[] = {
    "NA", "N/A", "n/a", "NaN", "nan", "-NaN", "-nan", "NULL", "null", "None", "<NA>", "#N/A", "#NA",
    "1.#IND", "1.#QNAN", "-1.#IND", "-1.#QNAN", "#N/A N/A",
};

bool reads_as_missing(const std::string& label) {
  return std::find(std::begin(kMissingWords), std::end(kMissingWords), label) != std::end(kMissingWords);
}

}  // namespace

void MatrixFiles::begin(const job::JobFacts& job) {
  maxl_ = job.dims.maxl < 0 ? 0 : job.dims.maxl;
  sed_ = job.options.measure() == matrices::Measure::Sed;
  fields_.make(job.locations, maxl_);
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

// The retained locations' labels: the name, with " (N)" where two share it
// or it would read as missing, the number alone for a blank name.
void MatrixFiles::label_retained() {
  const std::size_t n = retained_.size();
  plain_.resize(n);
  for (std::size_t a = 0; a < n; ++a) {
    const std::int32_t loc = retained_[a];
    std::string& l = plain_[a];
    l = fields_.plain(loc);
    if (l.empty()) {
      l = std::to_string(loc);
    } else if (reads_as_missing(l)) {
      l += " (" + std::to_string(loc) + ")";
    }
  }
  // A label another retained location shares takes the number; once more
  // when a label so made meets a name (a name of eight bytes cannot meet a
  // label that took two numbers, so the rounds end well before the last).
  for (int round = 0; round < 4; ++round) {
    std::vector<std::size_t> by_label(n);
    for (std::size_t a = 0; a < n; ++a) by_label[a] = a;
    std::stable_sort(by_label.begin(), by_label.end(), [&](std::size_t x, std::size_t z) { return plain_[x] < plain_[z]; });
    std::vector<std::size_t> shared;
    for (std::size_t k = 0; k + 1 < n; ++k) {
      if (plain_[by_label[k]] != plain_[by_label[k + 1]]) continue;
      shared.push_back(by_label[k]);
      shared.push_back(by_label[k + 1]);
    }
    if (shared.empty()) break;
    std::sort(shared.begin(), shared.end());
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    for (const std::size_t a : shared) plain_[a] += " (" + std::to_string(retained_[a]) + ")";
  }
  labels_.resize(n);
  for (std::size_t a = 0; a < n; ++a) {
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
