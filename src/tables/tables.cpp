#include "tables/tables.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "matrices/triangle.hpp"
#include "tables/csv.hpp"

namespace tables {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kPairsHeader =
    "year,year_name,loc1,loc1_name,loc2,loc2_name,measure,value,n_genotypes,n_locations,n_years,in_reduced\n";
constexpr std::string_view kLocationsHeader =
    "year,year_name,loc,loc_name,status,elimination_order,empty_cells,n_genotypes,n_locations,n_years,"
    "partners,mean_value,min_value,max_value,nearest,nearest_name\n";

std::string_view name_text(const record::Name& n) { return {n.data(), n.size()}; }

char* put(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

char* put_na(char* p) { return put(p, "NA"sv); }

std::string_view status_word(std::int32_t status) {
  if (status > 0) return "retained"sv;
  if (status == 0) return "eliminated"sv;
  return "no_comparisons"sv;
}

void check_size(std::size_t have, std::size_t need, const char* what) {
  if (have < need) throw std::logic_error(std::string("screened year with too short a ") + what);
}

}  // namespace

Writer::Writer(record::OutStream& pairs, record::OutStream& locations)
    : pairs_(pairs), locations_(locations), buf_(new char[kChunk + kMaxLine]) {}

char* Writer::put(char* p, const std::string& s) const { return tables::put(p, std::string_view(s)); }

std::string_view Writer::location_field(std::int32_t loc) const {
  const std::size_t k = static_cast<std::size_t>(loc);
  return std::string_view(fields_).substr(field_at_[k - 1], field_at_[k] - field_at_[k - 1]);
}

std::string_view Writer::location_name(std::int32_t loc) const {
  const std::size_t k = static_cast<std::size_t>(loc);
  // Without the trailing comma of the field.
  return std::string_view(fields_).substr(name_at_[k - 1], field_at_[k] - 1 - name_at_[k - 1]);
}

void Writer::begin(const matrices::JobFacts& job) {
  maxl_ = job.dims.maxl < 0 ? 0 : job.dims.maxl;
  sed_ = job.options.measure() == matrices::Measure::Sed;
  const std::size_t L = static_cast<std::size_t>(maxl_);
  check_size(job.locations.size(), L, "location-name table");
  fields_.clear();
  field_at_.assign(1, 0);
  name_at_.clear();
  char number[kMaxNumber];
  for (std::size_t k = 1; k <= L; ++k) {
    fields_.append(number, append_int(number, static_cast<std::int64_t>(k)));
    fields_ += ',';
    name_at_.push_back(static_cast<std::uint32_t>(fields_.size()));
    fields_ += csv_name(name_text(job.locations[k - 1]));
    fields_ += ',';
    field_at_.push_back(static_cast<std::uint32_t>(fields_.size()));
  }
  order_.assign(L, 0);
  partners_.assign(L, Partners{});
  write_headers();
}

void Writer::write_headers() {
  pairs_.write_bytes(kPairsHeader);
  locations_.write_bytes(kLocationsHeader);
  headers_written_ = true;
}

void Writer::end(const screening::JobEnd&) {
  if (!headers_written_) write_headers();
}

void Writer::hand_on(record::OutStream& out) {
  out.write_bytes(std::string_view(buf_.get(), len_));
  len_ = 0;
}

void Writer::year(const screening::ScreenedYear& y) {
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
  year_prefix_.assign(number, append_int(number, y.year));
  year_prefix_ += ',';
  year_prefix_ += csv_name(name_text(y.year_name));
  year_prefix_ += ',';

  write_pairs(y);
  gather_partners(y);
  write_locations(y);
}

// Rows in the order of the packed triangle, by the second location and then
// the first: the order of the PRX and EMA rows, in which the four triangles
// are read straight through. The second location's fields and the measure
// are the same for a whole row of the triangle and are put together once.
void Writer::write_pairs(const screening::ScreenedYear& y) {
  const std::int32_t L = maxl_;
  const std::string_view measure = sed_ ? "sed,"sv : "r,"sv;
  std::size_t c = 0;
  for (std::int32_t i = 1; i <= L; ++i) {
    row_prefix_.assign(location_field(i));
    row_prefix_ += measure;
    const bool i_retained = y.status[static_cast<std::size_t>(i - 1)] > 0;
    for (std::int32_t j = 1; j <= i; ++j, ++c) {
      char* p = line(pairs_);
      char* const start = p;
      p = put(p, year_prefix_);
      p = tables::put(p, location_field(j));
      p = put(p, row_prefix_);
      if (y.year_counts[c] == 0) {
        p = put_na(p);
      } else {
        p = append_real(p, y.values[c]);
      }
      *p++ = ',';
      p = append_int(p, y.genotype_counts[c]);
      *p++ = ',';
      p = append_int(p, y.location_counts[c]);
      *p++ = ',';
      p = append_int(p, y.year_counts[c]);
      *p++ = ',';
      *p++ = i_retained && y.status[static_cast<std::size_t>(j - 1)] > 0 ? '1' : '0';
      *p++ = '\n';
      len_ += static_cast<std::size_t>(p - start);
    }
  }
  hand_on(pairs_);
}

// One pass over the triangle by rows: the partners of each location are met
// in increasing order of their numbers, so that the first of equally near
// partners is the lowest-numbered one and sums are taken in a fixed order.
void Writer::gather_partners(const screening::ScreenedYear& y) {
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

void Writer::write_locations(const screening::ScreenedYear& y) {
  const std::int32_t L = maxl_;
  std::fill(order_.begin(), order_.end(), 0);
  for (std::size_t k = 0; k < y.eliminations.size(); ++k) {
    const std::int32_t loc = y.eliminations[k].location;
    if (loc < 1 || loc > L) throw std::logic_error("elimination of a location that is not in the job");
    order_[static_cast<std::size_t>(loc - 1)] = static_cast<std::int32_t>(k + 1);
  }
  for (std::int32_t k = 1; k <= L; ++k) {
    const std::size_t at = static_cast<std::size_t>(k - 1);
    char* p = line(locations_);
    char* const start = p;
    p = put(p, year_prefix_);
    p = tables::put(p, location_field(k));
    p = tables::put(p, status_word(y.status[at]));
    *p++ = ',';
    if (order_[at] > 0) {
      p = append_int(p, order_[at]);
      *p++ = ',';
      p = append_int(p, y.eliminations[static_cast<std::size_t>(order_[at] - 1)].empty_cells);
    } else {
      p = tables::put(p, "NA,NA"sv);
    }
    *p++ = ',';
    p = append_int(p, y.g_com[at]);
    *p++ = ',';
    p = append_int(p, y.l_com[at]);
    *p++ = ',';
    p = append_int(p, y.y_com[at]);
    *p++ = ',';
    const Partners& q = partners_[at];
    p = append_int(p, q.count);
    *p++ = ',';
    if (q.count == 0) {
      p = tables::put(p, "NA,NA,NA,NA,NA\n"sv);
    } else {
      p = append_real(p, q.sum / q.count);
      *p++ = ',';
      if (q.nearest == 0) {
        p = tables::put(p, "NA,NA,NA,NA\n"sv);
      } else {
        p = append_real(p, q.min);
        *p++ = ',';
        p = append_real(p, q.max);
        *p++ = ',';
        p = append_int(p, q.nearest);
        *p++ = ',';
        p = tables::put(p, location_name(q.nearest));
        *p++ = '\n';
      }
    }
    len_ += static_cast<std::size_t>(p - start);
  }
  hand_on(locations_);
}

}  // namespace tables
