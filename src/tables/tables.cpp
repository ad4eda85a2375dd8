#include "tables/tables.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "matrices/triangle.hpp"
#include "record/text.hpp"
#include "sites/reasons.hpp"
#include "system/system.hpp"
#include "tables/csv.hpp"

namespace tables {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kPairsHeader =
    "year,year_index,block,loc1,loc1_name,loc2,loc2_name,measure,value,n_genotypes,n_locations,n_years,"
    "in_reduced\n";
constexpr std::string_view kLocationsHeader =
    "year,year_index,block,loc,loc_name,status,elimination_order,empty_cells,decided_n_genotypes,"
    "decided_n_locations,decided_n_years,reason,n_genotypes,n_locations,n_years,own_r,partners,mean_value,"
    "min_value,max_value,nearest,nearest_name,group\n";

// Texts that R or pandas read as a missing value by default: a matrix label
// that reads so would lose its row, so it takes the location's number.
constexpr std::string_view kMissingWords[] = {
    "NA", "N/A", "n/a", "NaN", "nan", "-NaN", "-nan", "NULL", "null", "None", "<NA>", "#N/A", "#NA",
    "1.#IND", "1.#QNAN", "-1.#IND", "-1.#QNAN", "#N/A N/A",
};

// The longest value a cell's text takes, "NA" included.
constexpr std::size_t kMaxValue = 24;
// The longest label of a matrix row or column with its comma: eight name
// bytes each made U+FFFD, all quotes doubled, the quotes around and " (N)".
constexpr std::size_t kMaxLabel = 8 * 3 * 2 + 2 + 16;
static_assert(kMaxLabel > kMaxValue + 1);

std::string_view name_text(const record::Name& n) { return {n.data(), n.size()}; }

char* put(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// Pieces of a row are mostly short: one fixed-size move copies such a piece
// where a call to copy its exact length would cost more. Every text put
// this way has kShort readable bytes past its end (padding, or the slack of
// the value texts), and every row has kShort bytes of room past its end.
constexpr std::size_t kShort = 32;
char* put_piece(char* p, std::string_view s) {
  if (s.size() > kShort) return put(p, s);
  std::memcpy(p, s.data(), kShort);
  return p + s.size();
}

std::string_view status_word(std::int32_t status) {
  if (status > 0) return "retained"sv;
  if (status == 0) return "eliminated"sv;
  return "no_comparisons"sv;
}

void check_size(std::size_t have, std::size_t need, const char* what) {
  if (have < need) throw std::logic_error(std::string("screened year with too short a ") + what);
}

}  // namespace

Writer::Writer(record::OutStream& pairs, record::OutStream& locations, outputs::OutputFiles& matrices)
    : pairs_(pairs), locations_(locations), matrices_(matrices) {}

std::string_view Writer::location_field(std::int32_t loc) const {
  const std::size_t k = static_cast<std::size_t>(loc);
  return std::string_view(fields_).substr(field_at_[k - 1], field_at_[k] - field_at_[k - 1]);
}

std::string_view Writer::location_name(std::int32_t loc) const {
  const std::size_t k = static_cast<std::size_t>(loc);
  // Without the trailing comma of the field.
  return std::string_view(fields_).substr(name_at_[k - 1], field_at_[k] - 1 - name_at_[k - 1]);
}

void Writer::begin(const job::JobFacts& job) {
  maxl_ = job.dims.maxl < 0 ? 0 : job.dims.maxl;
  sed_ = job.options.measure() == matrices::Measure::Sed;
  const std::size_t L = static_cast<std::size_t>(maxl_);
  check_size(job.locations.size(), L, "location-name table");
  names_ = job.locations;
  fields_.clear();
  field_at_.assign(1, 0);
  name_at_.clear();
  plain_names_.clear();
  char number[kMaxNumber];
  for (std::size_t k = 1; k <= L; ++k) {
    fields_.append(number, append_int(number, static_cast<std::int64_t>(k)));
    fields_ += ',';
    name_at_.push_back(static_cast<std::uint32_t>(fields_.size()));
    fields_ += csv_name(name_text(job.locations[k - 1]));
    fields_ += ',';
    field_at_.push_back(static_cast<std::uint32_t>(fields_.size()));
    std::string plain;
    record::append_valid_utf8(plain, record::trim_blanks(job.locations[k - 1]));
    plain_names_.push_back(std::move(plain));
  }
  fields_.append(kShort, '\0');
  order_.assign(L, 0);
  group_.assign(L, 0);
  partners_.assign(L, Partners{});
  sys::room_for(text_at_, L * (L + 1) / 2 + 1);
  text_at_.assign(L * (L + 1) / 2 + 1, 0);
  const std::size_t arena = L * (L - (L > 0 ? 1 : 0)) / 2 * (kMaxValue + 1) + kShort;
  // 32-bit offsets keep the index small enough to stay in the caches: they
  // reach past 18 000 locations.
  if (arena > UINT32_MAX) throw std::length_error("too many locations for the tables' value texts");
  text_.reset(new char[arena]);
  sys::prefer_large_pages(text_.get(), arena);
  // A matrix row holds a label and a value for every location; its header
  // row a label for every location.
  cap_ = kChunk + kMaxLine + L * kMaxLabel;
  for (Rows* r : {&pair_rows_, &location_rows_, &matrix_rows_}) {
    r->buf.reset(new char[cap_]);
    r->len = 0;
  }
  write_headers();
}

void Writer::write_headers() {
  pairs_.write_bytes(kPairsHeader);
  locations_.write_bytes(kLocationsHeader);
  headers_written_ = true;
}

void Writer::end(const outputs::JobEnd&) {
  if (!headers_written_) write_headers();
}

void Writer::hand_on(Rows& rows, record::OutStream& out) {
  out.write_bytes(std::string_view(rows.buf.get(), rows.len));
  rows.len = 0;
}

void Writer::year(const outputs::Block& block) {
  const job::Snapshot& y = block.snapshot;
  const std::size_t L = static_cast<std::size_t>(maxl_);
  const std::size_t cells = L * (L + 1) / 2;
  check_size(y.values.size(), cells, "proximity triangle");
  check_size(y.genotype_counts.size(), cells, "genotype-comparison triangle");
  check_size(y.location_counts.size(), cells, "location-comparison triangle");
  check_size(y.year_counts.size(), cells, "year-comparison triangle");
  check_size(y.status.size(), L, "status vector");
  check_size(y.g_com.size(), L, "genotype marginal");
  check_size(y.l_com.size(), L, "location marginal");
  check_size(y.y_com.size(), L, "year marginal");

  char number[kMaxNumber];
  year_prefix_ = csv_name(name_text(y.year_name));
  year_prefix_ += ',';
  year_prefix_.append(number, append_int(number, y.year));
  year_prefix_ += ',';
  year_prefix_.append(number, append_int(number, y.block));
  year_prefix_ += ',';
  year_prefix_length_ = year_prefix_.size();
  year_prefix_.append(kShort, '\0');

  // The block's three files in the order they are listed, so that of two
  // faults the first in that order is the one raised.
  format_values(y);
  write_pairs(y);
  const sites::BlockGroups& groups = block.groups;
  std::fill(group_.begin(), group_.end(), 0);
  for (std::size_t k = 0; k < groups.locations.size(); ++k)
    group_[static_cast<std::size_t>(groups.locations[k] - 1)] = groups.group[k];
  gather_partners(y);
  write_locations(y);
  sites::retained_locations(y, retained_);
  write_matrix(y);
}

// Every cell between two different locations once, in the order of the
// packed triangle, each text with the comma that follows it in both files.
void Writer::format_values(const job::Snapshot& y) {
  const std::int32_t L = maxl_;
  std::size_t used = 0, c = 0;
  char* const base = text_.get();
  for (std::int32_t i = 1; i <= L; ++i) {
    for (std::int32_t j = 1; j < i; ++j, ++c) {
      text_at_[c] = static_cast<std::uint32_t>(used);
      char* p = base + used;
      p = y.year_counts[c] == 0 ? put(p, "NA"sv) : append_real(p, y.values[c]);
      *p++ = ',';
      used = static_cast<std::size_t>(p - base);
    }
    text_at_[c++] = static_cast<std::uint32_t>(used);  // the diagonal: no text
  }
  text_at_[c] = static_cast<std::uint32_t>(used);
}

// Rows in the order of the packed triangle, by the second location and then
// the first: the order of the PRX and EMA rows, in which the four triangles
// are read straight through. The second location's fields and the measure
// are the same for a whole row of the triangle and are put together once.
void Writer::write_pairs(const job::Snapshot& y) {
  const std::int32_t L = maxl_;
  const std::string_view measure = sed_ ? "sed,"sv : "r,"sv;
  for (std::int32_t i = 2; i <= L; ++i) {
    row_prefix_.assign(location_field(i));
    row_prefix_ += measure;
    const std::size_t row_prefix_length = row_prefix_.size();
    row_prefix_.append(kShort, '\0');
    const std::string_view row_prefix(row_prefix_.data(), row_prefix_length);
    const std::string_view year_prefix(year_prefix_.data(), year_prefix_length_);
    const bool i_retained = y.status[static_cast<std::size_t>(i - 1)] > 0;
    std::size_t c = matrices::row_start(i);
    for (std::int32_t j = 1; j < i; ++j, ++c) {
      char* p = line(pair_rows_, pairs_);
      char* const start = p;
      p = put_piece(p, year_prefix);
      p = put_piece(p, location_field(j));
      p = put_piece(p, row_prefix);
      p = put_piece(p, value_field(c));
      p = append_int(p, y.genotype_counts[c]);
      *p++ = ',';
      p = append_int(p, y.location_counts[c]);
      *p++ = ',';
      p = append_int(p, y.year_counts[c]);
      *p++ = ',';
      *p++ = i_retained && y.status[static_cast<std::size_t>(j - 1)] > 0 ? '1' : '0';
      *p++ = '\n';
      pair_rows_.len += static_cast<std::size_t>(p - start);
    }
  }
  hand_on(pair_rows_, pairs_);
}

// One pass over the triangle by rows: the partners of each location are met
// in increasing order of their numbers, so that the first of equally near
// partners is the lowest-numbered one and sums are taken in a fixed order.
void Writer::gather_partners(const job::Snapshot& y) {
  const std::int32_t L = maxl_;
  std::fill(partners_.begin(), partners_.end(), Partners{});
  const bool sed = sed_;
  auto take = [sed](Partners& p, std::int32_t partner, double v) {
    ++p.count;
    p.sum += v;
    if (std::isnan(v)) return;  // not comparable: no minimum, maximum or nearest
    if (p.nearest == 0) {
      p.min = p.max = p.best = v;
      p.nearest = partner;
      return;
    }
    if (v < p.min) p.min = v;
    if (v > p.max) p.max = v;
    if (sed ? v < p.best : v > p.best) {
      p.best = v;
      p.nearest = partner;
    }
  };
  for (std::int32_t i = 2; i <= L; ++i) {
    const std::size_t start = matrices::row_start(i);
    const bool i_retained = y.status[static_cast<std::size_t>(i - 1)] > 0;
    Partners& pi = partners_[static_cast<std::size_t>(i - 1)];
    for (std::int32_t j = 1; j < i; ++j) {
      const std::size_t c = start + static_cast<std::size_t>(j - 1);
      if (y.year_counts[c] == 0) continue;
      const double v = y.values[c];
      if (y.status[static_cast<std::size_t>(j - 1)] > 0) take(pi, j, v);
      if (i_retained) take(partners_[static_cast<std::size_t>(j - 1)], i, v);
    }
  }
}

void Writer::write_locations(const job::Snapshot& y) {
  const std::int32_t L = maxl_;
  std::fill(order_.begin(), order_.end(), 0);
  for (std::size_t k = 0; k < y.eliminations.size(); ++k) {
    const std::int32_t loc = y.eliminations[k].location;
    if (loc < 1 || loc > L) throw std::logic_error("elimination of a location that is not in the job");
    order_[static_cast<std::size_t>(loc - 1)] = static_cast<std::int32_t>(k + 1);
  }
  for (std::int32_t k = 1; k <= L; ++k) {
    const std::size_t at = static_cast<std::size_t>(k - 1);
    reason_.clear();
    if (order_[at] > 0) {
      sentence_.clear();
      sites::append_reason(sentence_, y.eliminations[static_cast<std::size_t>(order_[at] - 1)], names_);
      append_csv_text(reason_, sentence_);
    }
    char* p = line(location_rows_, locations_, kMaxLine + reason_.size());
    char* const start = p;
    p = put(p, std::string_view(year_prefix_.data(), year_prefix_length_));
    p = put(p, location_field(k));
    p = put(p, status_word(y.status[at]));
    *p++ = ',';
    if (order_[at] > 0) {
      const screening::Elimination& e = y.eliminations[static_cast<std::size_t>(order_[at] - 1)];
      p = append_int(p, order_[at]);
      *p++ = ',';
      p = append_int(p, e.empty_cells);
      *p++ = ',';
      p = append_int(p, e.g_com);
      *p++ = ',';
      p = append_int(p, e.l_com);
      *p++ = ',';
      p = append_int(p, e.y_com);
      *p++ = ',';
      p = put(p, reason_);
    } else {
      p = put(p, "NA,NA,NA,NA,NA,NA"sv);
    }
    *p++ = ',';
    p = append_int(p, y.g_com[at]);
    *p++ = ',';
    p = append_int(p, y.l_com[at]);
    *p++ = ',';
    p = append_int(p, y.y_com[at]);
    *p++ = ',';
    const std::size_t own = matrices::cell(k, k);
    p = y.year_counts[own] == 0 ? put(p, "NA"sv) : append_real(p, y.values[own]);
    *p++ = ',';
    const Partners& q = partners_[at];
    p = append_int(p, q.count);
    *p++ = ',';
    if (q.count == 0) {
      p = put(p, "NA,NA,NA,NA,NA,"sv);
    } else {
      p = append_real(p, q.sum / q.count);
      *p++ = ',';
      if (q.nearest == 0) {
        p = put(p, "NA,NA,NA,NA,"sv);
      } else {
        p = append_real(p, q.min);
        *p++ = ',';
        p = append_real(p, q.max);
        *p++ = ',';
        p = append_int(p, q.nearest);
        *p++ = ',';
        p = put(p, location_name(q.nearest));
        *p++ = ',';
      }
    }
    p = group_[at] > 0 ? append_int(p, group_[at]) : put(p, "NA"sv);
    *p++ = '\n';
    location_rows_.len += static_cast<std::size_t>(p - start);
  }
  hand_on(location_rows_, locations_);
}

// The retained locations' labels: the name, with " (N)" where two share it
// or it would read as missing, the number alone for a blank name.
void Writer::label_retained() {
  const std::size_t n = retained_.size();
  labels_.resize(n);
  std::vector<std::string>& plain = plain_labels_;
  plain.resize(n);
  for (std::size_t a = 0; a < n; ++a) {
    const std::int32_t loc = retained_[a];
    std::string& l = plain[a];
    l = plain_names_[static_cast<std::size_t>(loc - 1)];
    const bool missing = std::find(std::begin(kMissingWords), std::end(kMissingWords), l) != std::end(kMissingWords);
    if (l.empty()) {
      l = std::to_string(loc);
    } else if (missing) {
      l += " (" + std::to_string(loc) + ")";
    }
  }
  // A label another retained location shares takes the number; once more
  // when a label so made meets a name (a name of eight bytes cannot meet a
  // label that took two numbers, so the rounds end well before the last).
  for (int round = 0; round < 4; ++round) {
    std::vector<std::size_t> by_label(n);
    for (std::size_t a = 0; a < n; ++a) by_label[a] = a;
    std::stable_sort(by_label.begin(), by_label.end(), [&](std::size_t x, std::size_t z) { return plain[x] < plain[z]; });
    std::vector<std::size_t> shared;
    for (std::size_t k = 0; k + 1 < n; ++k) {
      if (plain[by_label[k]] != plain[by_label[k + 1]]) continue;
      shared.push_back(by_label[k]);
      shared.push_back(by_label[k + 1]);
    }
    if (shared.empty()) break;
    std::sort(shared.begin(), shared.end());
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    for (const std::size_t a : shared) plain[a] += " (" + std::to_string(retained_[a]) + ")";
  }
  for (std::size_t a = 0; a < n; ++a) {
    labels_[a].clear();
    append_csv_text(labels_[a], plain[a]);
  }
}

// The reduced matrix of the block, square: 0 (SED) or 1 (r) on the
// diagonal, NA for an empty cell, the values of the pairs table elsewhere.
void Writer::write_matrix(const job::Snapshot& y) {
  label_retained();
  char suffix[32] = ".matrix-";
  char* end = append_int(suffix + 8, y.block);
  end = put(end, ".csv"sv);
  record::OutStream& out = matrices_.open(std::string_view(suffix, static_cast<std::size_t>(end - suffix)));

  const std::size_t n = retained_.size();
  const std::string_view diagonal = sed_ ? "0,"sv : "1,"sv;
  char* p = line(matrix_rows_, out, n * kMaxLabel + kMaxLine);
  char* const start = p;
  // The first field names the column of labels: empty, quoted so that a
  // matrix without locations still has a header to read.
  if (n == 0) p = put(p, "\"\""sv);
  for (const std::string& l : labels_) {
    *p++ = ',';
    p = put(p, l);
  }
  *p++ = '\n';
  matrix_rows_.len += static_cast<std::size_t>(p - start);
  for (std::size_t a = 0; a < n; ++a) {
    const std::int32_t i = retained_[a];
    char* q = line(matrix_rows_, out, kMaxLabel + n * (kMaxValue + 1) + 2 + kShort);
    char* const row = q;
    q = put(q, labels_[a]);
    *q++ = ',';
    // Below the diagonal the cells of row i lie side by side, each text with
    // its comma: a run of retained locations without an eliminated one
    // between them is copied whole.
    for (std::size_t b = 0; b < a;) {
      std::size_t e = b + 1;
      while (e < a && retained_[e] == retained_[e - 1] + 1) ++e;
      const std::size_t first = matrices::cell(i, retained_[b]), last = matrices::cell(i, retained_[e - 1]);
      q = put(q, std::string_view(text_.get() + text_at_[first], text_at_[last + 1] - text_at_[first]));
      b = e;
    }
    q = put(q, diagonal);
    // Above it each cell is in a later row of the triangle.
    for (std::size_t b = a + 1; b < n; ++b) q = put_piece(q, value_field(matrices::cell(retained_[b], i)));
    q[-1] = '\n';  // the last field's comma
    matrix_rows_.len += static_cast<std::size_t>(q - row);
  }
  hand_on(matrix_rows_, out);
  out.close();
}

}  // namespace tables
