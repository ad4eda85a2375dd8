// The job driver: title, options, counts, names, then the year blocks of the
// PRX file through the per-year pipeline until the file ends.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "job/job.hpp"
#include "job/names.hpp"
#include "matrices/averages.hpp"
#include "matrices/prx_reader.hpp"
#include "screening/elimination.hpp"
#include "screening/marginals.hpp"
#include "screening/no_comparisons.hpp"
#include "writers/eliminated.hpp"
#include "writers/reduced.hpp"

namespace job {

namespace {

using record::Layout;

const Layout TITLE_RECORD{"A"};
const Layout OPTION_RECORD{"4(5X, A1)"};

const Layout SEPARATOR{"()"};
const Layout JOB_LINE{R"(" Job is ", A50)"};
const Layout TITLE_COPY{"A50"};
const Layout OPTION_ECHO{
    R"(" Weighted (W) or unweighted (U) analysis (WEIGHT) ", A1, /, )"
    R"(" SED (S) or COR (C) measure              (PRXTYP) ", A1, /, )"
    R"(" Centered (C) or standardized (S) SED    (SEDTYP) ", A1, /, )"
    R"(" Normal (N) or Z (Z) average correlation (CORTYP) ", A1)"};
const Layout OPTION_COPY{"4(5X, A1)"};
const Layout YEARS_MISMATCH{R"(" No. years specified not the same as in *.NAQ file")"};
const Layout LOCATIONS_MISMATCH{R"(" No. locations specified not the same as in *.NAQ file")"};
const Layout GENOTYPES_MISMATCH{R"(" No. genotypes specified not the same as in *.NAQ file")"};
const Layout SEQUENCE_LINE{R"(" Sequence starts in year ", I3, " & finishes in year ", I3)"};
const Layout PROGRESS{"A"};
const Layout YEAR_LABEL{"I6, 4X, A8"};
const Layout YEAR_HEADING{R"(/, "   For year ", A8)"};

}  // namespace

// What the read of a year block found that is likely a mistake: values left
// over on a row, negative counts or marginals.
void Job::report_block(const matrices::BlockFindings& found) {
  const std::string& prx = files_.prx.name();
  if (found.first_left_over) {
    if (std::optional<Warning> w = leftover_values(*found.first_left_over)) {
      w->cases = found.left_over_rows;
      warnings_.report(prx, *w);
    }
  }
  const std::size_t L = static_cast<std::size_t>(year_.maxl);
  const std::span<const std::int64_t> records(row_records_);
  const std::pair<Matrix, const matrices::CountTriangle*> counts[] = {
      {Matrix::EII, &year_.genotype}, {Matrix::ZII, &year_.location}, {Matrix::KII, &year_.year}};
  for (const auto& [m, triangle] : counts) {
    const CountRows rows{m, triangle->marginal, triangle->cells, records.subspan(static_cast<std::size_t>(m) * L, L)};
    if (std::optional<Warning> w = negative_counts(rows)) warnings_.report(prx, *w);
  }
}

// Every step is announced before it runs, in the ELM listing first.
void Job::progress(std::string_view elm_text, std::string_view console_text) {
  files_.elm.write(PROGRESS, {elm_text});
  console_.out.write(PROGRESS, {console_text});
}

Outcome Job::run_job(const Header& header) {
  record::InStream& prx = files_.prx;
  record::InStream& naq = files_.naq;
  record::OutStream& elm = files_.elm;
  record::OutStream& con = console_.out;

  naq.read(TITLE_RECORD, {title_});
  const std::string_view job_title(title_, sizeof title_);
  elm.write(SEPARATOR);
  elm.write(JOB_LINE, {job_title});
  files_.ema.write(TITLE_COPY, {job_title});
  files_.mae.write(TITLE_COPY, {job_title});
  con.write(JOB_LINE, {job_title});

  char WEIGHT[1], PRXTYP[1], SEDTYP[1], CORTYP[1];
  prx.read(OPTION_RECORD, {WEIGHT, PRXTYP, SEDTYP, CORTYP});
  const std::string_view options[4] = {{WEIGHT, 1}, {PRXTYP, 1}, {SEDTYP, 1}, {CORTYP, 1}};
  for (const Warning& w : option_warnings({WEIGHT[0], PRXTYP[0], SEDTYP[0], CORTYP[0]}, prx.record() - 1))
    warnings_.report(prx.name(), w);
  con.write(OPTION_ECHO, {options[0], options[1], options[2], options[3]});
  elm.write(OPTION_ECHO, {options[0], options[1], options[2], options[3]});
  files_.ema.write(OPTION_COPY, {options[0], options[1], options[2], options[3]});
  files_.mae.write(OPTION_COPY, {options[0], options[1], options[2], options[3]});

  std::int32_t naq_counts[3] = {0, 0, 0};
  naq.read_free({naq_counts[0], naq_counts[1], naq_counts[2]});
  const std::int32_t prx_counts[3] = {header.maxy, header.maxl, header.maxg};
  const Layout* const mismatch[3] = {&YEARS_MISMATCH, &LOCATIONS_MISMATCH, &GENOTYPES_MISMATCH};
  for (std::size_t k = 0; k < 3; ++k) {
    if (naq_counts[k] == prx_counts[k]) continue;
    // The listing names the first count that differs; the refusal line
    // names them all.
    elm.write(SEPARATOR);
    elm.write(*mismatch[k]);
    con.write(*mismatch[k]);
    Outcome refused;
    refused.refusal.kind = Refusal::Kind::CountMismatch;
    refused.refusal.prx = {header.maxy, header.maxl, header.maxg};
    refused.refusal.naq = {naq_counts[0], naq_counts[1], naq_counts[2]};
    refused.refusal.file = naq.name();
    refused.refusal.record = naq.value_record();
    return refused;
  }

  elm.write(SEPARATOR);
  elm.write(SEQUENCE_LINE, {header.iys, header.iyf});
  con.write(SEQUENCE_LINE, {header.iys, header.iyf});

  year_ = year_state(workspace_, header);
  names_ = name_tables(workspace_, header);
  eliminations_.clear();
  eliminations_.reserve(static_cast<std::size_t>(header.maxl));
  row_records_.assign(4 * static_cast<std::size_t>(header.maxl), 0);
  if (!observers_.empty()) {
    const std::size_t ntm = year_.cells();
    values_before_.resize(ntm);
    genotype_before_.resize(ntm);
    location_before_.resize(ntm);
    year_before_.resize(ntm);
  }

  progress(" Read names of years, locations & entries in job");
  for (const Warning& w : read_names(naq, elm, names_)) warnings_.report(naq.name(), w);
  progress(" For each year");

  // Only the upper-case letters count.
  const bool weighted = WEIGHT[0] == 'W';
  const bool back_transform = CORTYP[0] == 'Z';
  const bool to_sed = PRXTYP[0] == 'R';

  facts_ = screening::JobFacts{};
  facts_.title = job_title;
  facts_.weight = WEIGHT[0];
  facts_.prxtyp = PRXTYP[0];
  facts_.sedtyp = SEDTYP[0];
  facts_.cortyp = CORTYP[0];
  facts_.weighted = weighted;
  facts_.back_transformed = back_transform;
  facts_.sed = to_sed;
  facts_.maxy = header.maxy;
  facts_.maxl = header.maxl;
  facts_.maxg = header.maxg;
  facts_.iys = header.iys;
  facts_.iyf = header.iyf;
  facts_.years = names_.years;
  facts_.locations = names_.locations;
  facts_.genotypes = names_.genotypes;
  for (screening::YearObserver* o : observers_) o->begin(facts_);

  for (;;) {
    std::int32_t year = 0;
    if (!prx.read_free({year}, true)) break;
    if (!prx.last_null().empty()) {
      throw record::RecordError(record::Fault::Unreadable, record::Role::PRX, prx.name(), prx.value_record(),
                                prx.last_null(), "year record without a year index");
    }
    if (year < 1 || year > header.maxy) {
      throw record::RecordError(record::Fault::OutOfRange, record::Role::PRX, prx.name(), prx.value_record(),
                                prx.last_value(), "year index outside 1 to " + std::to_string(header.maxy));
    }
    const std::int64_t year_record = prx.value_record();
    warnings_.begin_year(year, std::string_view(names_.years[static_cast<std::size_t>(year - 1)].data(), 8));
    screen_year(year, year_record, weighted, back_transform, to_sed);
    warnings_.end_year();
  }
  for (screening::YearObserver* o : observers_) o->end();
  return {};
}

// One year block through the pipeline. The progress texts keep the
// listing's own spellings ("cummulative", "comparisions", and "natrices" on
// the console), as users know them.
void Job::screen_year(std::int32_t year, std::int64_t year_record, bool weighted, bool back_transform, bool to_sed) {
  record::OutStream& elm = files_.elm;
  record::OutStream& con = console_.out;
  const record::Name& year_name = names_.years[static_cast<std::size_t>(year - 1)];
  files_.ema.write(YEAR_LABEL, {year, year_name});
  files_.mae.write(YEAR_LABEL, {year, year_name});
  elm.write(YEAR_HEADING, {year_name});
  con.write(YEAR_HEADING, {year_name});

  progress(" Read cummulative matrices");
  report_block(matrices::read_year_block(files_.prx, year_, row_records_));
  progress(" Calculate weighted or unweighted averages");
  matrices::average_sums(year_.proximity, weighted ? year_.genotype.cells : year_.location.cells);
  if (back_transform) {
    progress(" Reconvert zs to rs");
    matrices::z_to_correlation(year_.proximity, year_.location.cells);
  }
  if (to_sed) {
    progress(" Convert CORs to SEDs");
    matrices::correlation_to_sed(year_.proximity, year_.location.cells, year_.maxl);
  }
  const bool observed = !observers_.empty();
  if (observed) {
    // The transforms leave the counts as read.
    std::copy(year_.proximity.begin(), year_.proximity.end(), values_before_.begin());
    std::copy(year_.genotype.cells.begin(), year_.genotype.cells.end(), genotype_before_.begin());
    std::copy(year_.location.cells.begin(), year_.location.cells.end(), location_before_.begin());
    std::copy(year_.year.cells.begin(), year_.year.cells.end(), year_before_.begin());
  }
  progress(" Record locations with no comparisions");
  screening::mark_no_comparisons(year_, names_.locations, elm);
  progress(" Eliminate locations with empty cells");
  screening::eliminate_empty_cells(year_, names_.locations, elm, eliminations_);
  progress(" Recalculate marginal frequencies");
  screening::recompute_marginals(year_);
  progress(" Write marginal frequencies");
  screening::list_marginals(year_, names_.locations, elm);
  progress(" Write eliminated matrices", " Write eliminated natrices");
  writers::write_full_matrices(year_, files_.mae);

  if (observed) {
    screening::ScreenedYear screened;
    screened.year = year;
    screened.year_name = year_name;
    screened.values = values_before_;
    screened.genotype_counts = genotype_before_;
    screened.location_counts = location_before_;
    screened.year_counts = year_before_;
    screened.status = year_.status;
    screened.g_com = year_.genotype.marginal;
    screened.l_com = year_.location.marginal;
    screened.y_com = year_.year.marginal;
    screened.eliminations = eliminations_;
    screened.retained = year_.retained;
    for (screening::YearObserver* o : observers_) o->year(facts_, screened);
  }

  std::copy(names_.locations.begin(), names_.locations.end(), names_.locations2.begin());
  progress(" Calculate and write reduced matrices");
  const writers::CellsLeftBehind left = writers::pack_retained(year_, names_.locations2);
  if (left.any()) warnings_.report(files_.prx.name(), reduction_warning(year_record, left));
  writers::write_reduced_matrices(year_, names_.locations2, files_.ema, elm);
}

}  // namespace job
