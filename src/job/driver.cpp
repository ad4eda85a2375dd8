#include "job/driver.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "job/input_heads.hpp"
#include "record/text.hpp"
#include "job/names.hpp"
#include "matrices/averages.hpp"
#include "screening/elimination.hpp"
#include "screening/marginals.hpp"
#include "screening/no_comparisons.hpp"
#include "writers/full_matrices.hpp"
#include "writers/reduced.hpp"

namespace job {

namespace {

using record::Layout;

const Layout SEPARATOR{"()"};
const Layout JOB_LINE{R"(" Job is ", A50)"};
const Layout TITLE_COPY{"A50"};
const Layout OPTION_ECHO{
    R"(" Weighted (W) or unweighted (U) analysis (WEIGHT) ", A1, /, )"
    R"(" SED (S) or COR (C) measure              (PRXTYP) ", A1, /, )"
    R"(" Centered (C) or standardized (S) SED    (SEDTYP) ", A1, /, )"
    R"(" Normal (N) or Z (Z) average correlation (CORTYP) ", A1)"};
const Layout OPTION_COPY{"4(5X, A1)"};
const Layout SEQUENCE_LINE{R"(" Sequence starts in year ", I3, " & finishes in year ", I3)"};
const Layout PROGRESS{"A"};
const Layout YEAR_LABEL{"I6, 4X, A8"};
const Layout YEAR_HEADING{R"(/, "   For year ", A8)"};

}  // namespace

Driver::Driver(JobStreams& files, record::OutStream& console, Workspace& workspace,
               diagnostics::WarningReporter& warnings, SnapshotSink* snapshots)
    : files_(files), con_(console), workspace_(workspace), warnings_(warnings), snapshots_(snapshots) {}

std::optional<diagnostics::Refusal> Driver::run(const matrices::Dimensions& dims) {
  facts_.dims = dims;
  read_title();
  read_options();
  if (std::optional<diagnostics::Refusal> refused = compare_counts()) return refused;
  files_.elm.write(SEPARATOR);
  files_.elm.write(SEQUENCE_LINE, {dims.iys, dims.iyf});
  con_.write(SEQUENCE_LINE, {dims.iys, dims.iyf});
  read_names();
  progress(" For each year");
  if (snapshots_ != nullptr) snapshots_->begin(facts_);
  std::int32_t year = 0;
  for (std::int32_t block = 1; next_block(year); ++block) {
    warnings_.begin_year(year, std::string_view(names_.years[static_cast<std::size_t>(year - 1)].data(), 8));
    screen_year(block, year);
    warnings_.end_year();
  }
  return std::nullopt;
}

void Driver::read_title() {
  record::InStream& naq = files_.naq;
  record::restate_end_of_file([&] { naq.read(TITLE_RECORD, {title_}); },
                              [](const record::RecordError&) { return "the NAQ file ends before the job title"; });
  if (naq.byte_order_mark()) warnings_.report(naq.name(), diagnostics::byte_order_mark());
  facts_.title = std::string_view(title_, sizeof title_);
  files_.elm.write(SEPARATOR);
  files_.elm.write(JOB_LINE, {facts_.title});
  files_.ema.write(TITLE_COPY, {facts_.title});
  files_.mae.write(TITLE_COPY, {facts_.title});
  con_.write(JOB_LINE, {facts_.title});
}

void Driver::read_options() {
  record::InStream& prx = files_.prx;
  char letters[4][1];
  record::restate_end_of_file(
      [&] { prx.read(OPTION_RECORD, {letters[0], letters[1], letters[2], letters[3]}); },
      [](const record::RecordError&) { return "the PRX file ends before the option record"; });
  matrices::Options& o = facts_.options;
  o = {letters[0][0], letters[1][0], letters[2][0], letters[3][0]};
  for (const diagnostics::Warning& w : diagnostics::option_warnings(o, prx.record() - 1)) warnings_.report(prx.name(), w);
  const std::string_view shown[4] = {{&o.weight, 1}, {&o.prxtyp, 1}, {&o.sedtyp, 1}, {&o.cortyp, 1}};
  con_.write(OPTION_ECHO, {shown[0], shown[1], shown[2], shown[3]});
  files_.elm.write(OPTION_ECHO, {shown[0], shown[1], shown[2], shown[3]});
  files_.ema.write(OPTION_COPY, {shown[0], shown[1], shown[2], shown[3]});
  files_.mae.write(OPTION_COPY, {shown[0], shown[1], shown[2], shown[3]});
}

std::optional<diagnostics::Refusal> Driver::compare_counts() {
  record::InStream& naq = files_.naq;
  matrices::Dimensions given;
  record::restate_end_of_file([&] { naq.read_free({given.maxy, given.maxl, given.maxg}); },
                              [&](const record::RecordError&) {
                                const std::size_t got = naq.reached_at_end();
                                return std::string("the NAQ file ends in its counts of years, locations and "
                                                   "genotypes, ") +
                                       (got == 0 ? "before the first" : "after " + std::to_string(got) + " of the 3");
                              });
  return diagnostics::refuse_counts(naq.name(), naq.value_record(), facts_.dims, given, con_, files_.elm);
}

void Driver::read_names() {
  const matrices::Dimensions& dims = facts_.dims;
  year_ = year_state(workspace_, dims);
  names_ = name_tables(workspace_, dims);
  facts_.years = names_.years;
  facts_.locations = names_.locations;
  facts_.genotypes = names_.genotypes;
  eliminations_.reserve(static_cast<std::size_t>(dims.maxl));
  row_records_.assign(4 * static_cast<std::size_t>(dims.maxl), 0);
  progress(" Read names of years, locations & entries in job");
  for (const diagnostics::Warning& w : job::read_names(files_.naq, files_.elm, names_)) warnings_.report(files_.naq.name(), w);
  take_full_names();
}

void Driver::offer_full_names(const prepare::FullNames& names, std::string_view file) {
  full_names_ = &names;
  full_names_file_ = file;
}

// Full names stand for the NAQ file's names only where each code is the
// name the NAQ file gives that location.
void Driver::take_full_names() {
  if (full_names_ == nullptr) return;
  const prepare::FullNames& full = *full_names_;
  const std::size_t L = names_.locations.size();
  std::string why;
  if (full.location_names.size() != L) {
    why = "it names " + std::to_string(full.location_names.size()) + " locations and the NAQ file " + std::to_string(L);
  }
  for (std::size_t k = 0; k < L && why.empty(); ++k) {
    if (record::trim_blanks(names_.locations[k]) == record::trim_blanks(full.location_codes[k])) continue;
    why = "location " + std::to_string(k + 1) + " is " + diagnostics::quoted_name(full.location_codes[k]) +
          " there and " + diagnostics::quoted_name(record::trim_blanks(names_.locations[k])) + " in the NAQ file";
  }
  if (why.empty()) {
    facts_.location_names = full.location_names;
  } else {
    warnings_.report(full_names_file_, diagnostics::names_file_warning(why));
  }
}

bool Driver::next_block(std::int32_t& year) {
  record::InStream& prx = files_.prx;
  // The only place where the end of the PRX file is a normal end. Inside a block, screen_year lets
  // it surface as an error that names the year.
  if (!prx.read_free({year}, true)) return false;
  // A null gives no index. The caller keeps one variable across all blocks, so without this test
  // an earlier block's year could pass for this one's.
  if (!prx.last_null().empty()) {
    throw record::RecordError(record::Fault::Unreadable, record::Role::PRX, prx.name(), prx.value_record(),
                              prx.last_null(), "year record without a year index");
  }
  // Guards each later use of year - 1 as an index into the year names. With MAXY 3, both 0 and 4
  // are refused.
  if (year < 1 || year > facts_.dims.maxy) {
    throw record::RecordError(record::Fault::OutOfRange, record::Role::PRX, prx.name(), prx.value_record(),
                              prx.last_value(), "year index outside 1 to " + std::to_string(facts_.dims.maxy));
  }
  return true;
}

// What the read of a year block found that is likely a mistake: a decimal
// comma, values left over on a row, negative counts or marginals.
void Driver::report_block(const matrices::BlockFindings& found, std::string_view year) {
  const std::string& prx = files_.prx.name();
  if (found.first_comma) {
    diagnostics::Warning w = diagnostics::decimal_comma(*found.first_comma, year);
    w.cases = found.comma_rows;
    warnings_.report(prx, w);
  }
  if (found.first_left_over) {
    if (std::optional<diagnostics::Warning> w = diagnostics::leftover_values(*found.first_left_over)) {
      w->cases = found.left_over_rows;
      warnings_.report(prx, *w);
    }
  }
  const std::size_t L = static_cast<std::size_t>(year_.maxl);
  const std::span<const std::int64_t> records(row_records_);
  const std::pair<matrices::BlockMatrix, const matrices::CountTriangle*> counts[] = {
      {matrices::BlockMatrix::EII, &year_.genotype}, {matrices::BlockMatrix::ZII, &year_.location}, {matrices::BlockMatrix::KII, &year_.year}};
  for (const auto& [m, triangle] : counts) {
    const diagnostics::CountRows rows{m, triangle->marginal, triangle->cells, records.subspan(static_cast<std::size_t>(m) * L, L)};
    if (std::optional<diagnostics::Warning> w = diagnostics::negative_counts(rows)) warnings_.report(prx, *w);
  }
}

// Every step is announced before it runs, in the ELM listing first.
void Driver::progress(std::string_view elm_text, std::string_view console_text) {
  files_.elm.write(PROGRESS, {elm_text});
  con_.write(PROGRESS, {console_text});
}

// One year block through the pipeline. The progress texts keep the
// listing's own spellings ("cummulative", "comparisions", and "natrices" on
// the console), as users know them.
void Driver::screen_year(std::int32_t block, std::int32_t year) {
  const std::int64_t year_record = files_.prx.value_record();
  write_year_headings(year);
  read_block(year);
  Snapshot* const snapshot = snapshot_sums(block, year);
  average_and_transform();
  if (snapshot != nullptr) take_values(year_, *snapshot);
  progress(" Record locations with no comparisions");
  screening::mark_no_comparisons(year_, names_.locations, files_.elm);
  progress(" Eliminate locations with empty cells");
  screening::eliminate_empty_cells(year_, names_.locations, files_.elm, eliminations_);
  progress(" Recalculate marginal frequencies");
  screening::recompute_marginals(year_);
  progress(" Write marginal frequencies");
  screening::list_marginals(year_, names_.locations, files_.elm);
  progress(" Write eliminated matrices", " Write eliminated natrices");
  writers::write_full_matrices(year_, files_.mae);
  hand_over(snapshot);
  reduce(year_record);
}

void Driver::write_year_headings(std::int32_t year) {
  const record::Name& year_name = names_.years[static_cast<std::size_t>(year - 1)];
  files_.ema.write(YEAR_LABEL, {year, year_name});
  files_.mae.write(YEAR_LABEL, {year, year_name});
  files_.elm.write(YEAR_HEADING, {year_name});
  con_.write(YEAR_HEADING, {year_name});
}

void Driver::read_block(std::int32_t year) {
  const record::Name& year_name = names_.years[static_cast<std::size_t>(year - 1)];
  const std::string label = diagnostics::year_label(year, std::string_view(year_name.data(), year_name.size()));
  progress(" Read cummulative matrices");
  matrices::BlockFindings found;
  record::restate_end_of_file([&] { found = matrices::read_year_block(files_.prx, year_, row_records_); },
                              [&](const record::RecordError& e) { return label + ": " + e.detail(); });
  report_block(found, label);
}

void Driver::average_and_transform() {
  const matrices::Options& options = facts_.options;
  progress(" Calculate weighted or unweighted averages");
  const matrices::Ints divisor = options.weighted() ? year_.genotype.cells : year_.location.cells;
  matrices::average_sums(year_.proximity, divisor);
  if (options.back_transformed()) {
    progress(" Reconvert zs to rs");
    matrices::z_to_correlation(year_.proximity, year_.location.cells);
  }
  // Correlations are checked where the values are correlations: after the
  // back-transformation (in the cells it reached), or as averaged; an R job
  // checks them before it converts them.
  const bool correlations = options.to_sed() || options.measure() == matrices::Measure::Correlation;
  if (correlations) {
    check_values(matrices::Domain::Correlation, options.back_transformed() ? year_.location.cells : divisor, false);
  } else {
    check_values(matrices::Domain::Sed, divisor, false);
  }
  if (options.to_sed()) {
    progress(" Convert CORs to SEDs");
    matrices::correlation_to_sed(year_.proximity, year_.location.cells, year_.maxl);
    check_values(matrices::Domain::Sed, year_.location.cells, true);
  }
}

// The added outputs keep the block's sums as read, then its values and
// counts as they stand once transformed, before the screening clears the
// cells of dropped locations.
Snapshot* Driver::snapshot_sums(std::int32_t block, std::int32_t year) {
  if (snapshots_ == nullptr) return nullptr;
  Snapshot& s = snapshots_->free_snapshot();
  s.block = block;
  s.year = year;
  s.year_name = names_.years[static_cast<std::size_t>(year - 1)];
  take_sums(year_, s);
  return &s;
}

// The added outputs see the year after screening, before the reduction
// packs the matrices in place.
void Driver::hand_over(Snapshot* snapshot) {
  if (snapshot == nullptr) return;
  take_screening(year_, eliminations_, *snapshot);
  snapshots_->hand_over(*snapshot);
}

void Driver::reduce(std::int64_t year_record) {
  std::copy(names_.locations.begin(), names_.locations.end(), names_.locations2.begin());
  progress(" Calculate and write reduced matrices");
  const writers::CellsLeftBehind left = writers::pack_retained(year_, names_.locations2);
  if (left.any()) warnings_.report(files_.prx.name(), diagnostics::reduction_warning(year_record, left));
  writers::write_reduced_matrices(year_, names_.locations2, files_.ema, files_.elm);
}

// Values the year's matrix cannot hold as the option letters read it, in
// the cells that `counts` says the last step reached.
void Driver::check_values(matrices::Domain domain, std::span<const std::int32_t> counts, bool converted) {
  const matrices::DomainFindings found = matrices::check_domain(year_.proximity, counts, domain);
  if (found.outside.cells == 0 && found.not_finite.cells == 0) return;
  const diagnostics::DomainCheck check{domain, &facts_.options, converted, names_.locations,
                          std::span<const std::int64_t>(row_records_).first(static_cast<std::size_t>(year_.maxl))};
  for (const diagnostics::Warning& w : diagnostics::domain_warnings(found, check)) warnings_.report(files_.prx.name(), w);
}

}  // namespace job
