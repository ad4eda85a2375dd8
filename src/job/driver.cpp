/*
 * Carries one job from its title to the end of the PRX file, writing to the ELM, EMA and MAE files
 * and the console as it goes. The heads come first, in a fixed order: title, options, counts, then
 * names; differing counts end the job before the names are read. The year blocks follow, each
 * read, averaged, converted as the option letters ask, screened, written whole and last packed
 * into its reduced form. All steps work in place on one year state in the workspace, so their
 * order matters. Added outputs take their matrices from copies made before screening, which
 * alternate between two sets when memory allows.
 */
#include "job/driver.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "job/input_heads.hpp"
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
// One layout for all four letters: each "/" ends a line, so a single write with four values gives
// four lines.
const Layout OPTION_ECHO{
    R"(" Weighted (W) or unweighted (U) analysis (WEIGHT) ", A1, /, )"
    R"(" SED (S) or COR (C) measure              (PRXTYP) ", A1, /, )"
    R"(" Centered (C) or standardized (S) SED    (SEDTYP) ", A1, /, )"
    R"(" Normal (N) or Z (Z) average correlation (CORTYP) ", A1)"};
// Five blanks precede each letter, so the four letters stand in columns 6, 12, 18 and 24 of one
// record.
const Layout OPTION_COPY{"4(5X, A1)"};
const Layout YEARS_MISMATCH{R"(" No. years specified not the same as in *.NAQ file")"};
const Layout LOCATIONS_MISMATCH{R"(" No. locations specified not the same as in *.NAQ file")"};
const Layout GENOTYPES_MISMATCH{R"(" No. genotypes specified not the same as in *.NAQ file")"};
const Layout SEQUENCE_LINE{R"(" Sequence starts in year ", I3, " & finishes in year ", I3)"};
const Layout PROGRESS{"A"};
// The year index is right-justified in columns 1 to 6 and the name fills columns 11 to 18.
const Layout YEAR_LABEL{"I6, 4X, A8"};
const Layout YEAR_HEADING{R"(/, "   For year ", A8)"};

}  // namespace

Driver::Driver(record::JobFiles& files, record::OutStream& console, Workspace& workspace, WarningReporter& warnings,
               OutputWorker& outputs)
    : files_(files), con_(console), workspace_(workspace), warnings_(warnings), outputs_(outputs) {}

Outcome Driver::run(const Dimensions& dims, std::int64_t room) {
  // Set before anything is read, because compare_counts, read_names and next_block take the
  // dimensions from facts_ rather than as arguments.
  facts_.dims = dims;
  read_title();
  read_options();
  // The name tables are laid out from the header's dimensions, so the NAQ counts must agree with
  // them before any name is read. A refusal returns here, before the outputs are begun.
  if (Refusal refused = compare_counts(); refused.kind != Refusal::Kind::None) return {std::move(refused)};
  files_.elm.write(SEPARATOR);
  files_.elm.write(SEQUENCE_LINE, {dims.iys, dims.iyf});
  con_.write(SEQUENCE_LINE, {dims.iys, dims.iyf});
  read_names();
  progress(" For each year");

  // Comes after read_names, which puts the year, location and genotype names into facts_; whether
  // the outputs are threaded is asked only after this call.
  outputs_.begin(facts_);
  if (outputs_.threaded()) {
    add_second_copies(room);
    // The job's first copies land in fresh memory: its pages are faulted in
    // on the outputs' thread, idle until the first block is read.
    const std::size_t sets = copies_[1].values.data() == copies_[0].values.data() ? 1 : 2;
    // Each set contributes four spans, the values and three count matrices: four in all with one
    // set, eight with two. The sets are told apart by the address of their values, so shared
    // memory is not listed twice.
    std::vector<std::span<std::byte>> fresh;
    for (const Copies& c : std::span(copies_, sets)) {
      fresh.push_back(std::as_writable_bytes(c.values));
      for (const std::span<std::int32_t> counts : {c.genotype, c.location, c.year})
        fresh.push_back(std::as_writable_bytes(counts));
    }
    outputs_.prepare(std::move(fresh));
  }
  std::int32_t year = 0;
  // `block` numbers the blocks as they come, while `year` is the index the block itself gives. A
  // file that opens with year 3 runs block 1 with year 3. The block number, not the year, picks
  // the set of copies.
  for (std::int32_t block = 1; next_block(year); ++block) {
    // The index is valid because next_block has let through only 1 to MAXY. The warnings raised by
    // screen_year fall between this call and end_year.
    warnings_.begin_year(year, std::string_view(names_.years[static_cast<std::size_t>(year - 1)].data(), 8));
    screen_year(block, year);
    warnings_.end_year();
  }
  return {};
}

// The second set of copies, within the memory the job may still take:
// without it the outputs' thread works from the one set, and the job waits
// for it before each block's copies.
void Driver::add_second_copies(std::int64_t room) {
  // On false, copies_[1] stays the alias of copies_[0] that read_names made, and screen_year
  // recognises the single set by its address. This is why the call must follow read_names.
  if (!workspace_.add_second_copies(room)) return;
  copies_[1] = {workspace_.second_values_copy(), workspace_.second_counts_copy(0), workspace_.second_counts_copy(1),
                workspace_.second_counts_copy(2)};
}

void Driver::read_title() {
  record::InStream& naq = files_.naq;
  record::restate_end_of_file([&] { naq.read(TITLE_RECORD, {title_}); },
                              [](const record::RecordError&) { return "the NAQ file ends before the job title"; });
  if (naq.byte_order_mark()) warnings_.report(naq.name(), byte_order_mark());
  // A view of the whole fixed-length buffer, not a copy up to a NUL. It stays valid because title_
  // is a member and lives as long as facts_.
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
  for (const Warning& w : option_warnings(o, prx.record() - 1)) warnings_.report(prx.name(), w);
  // Each view is one character long, given explicitly since a lone letter has no terminator. They
  // point into facts_.options, so the echoes show the letters as stored there.
  const std::string_view shown[4] = {{&o.weight, 1}, {&o.prxtyp, 1}, {&o.sedtyp, 1}, {&o.cortyp, 1}};
  con_.write(OPTION_ECHO, {shown[0], shown[1], shown[2], shown[3]});
  files_.elm.write(OPTION_ECHO, {shown[0], shown[1], shown[2], shown[3]});
  files_.ema.write(OPTION_COPY, {shown[0], shown[1], shown[2], shown[3]});
  files_.mae.write(OPTION_COPY, {shown[0], shown[1], shown[2], shown[3]});
}

Refusal Driver::compare_counts() {
  record::InStream& naq = files_.naq;
  Dimensions given;
  // The message tells how far the read got: a file that ends after years and locations gives
  // "after 2 of the 3", one that ends at once gives "before the first".
  record::restate_end_of_file([&] { naq.read_free({given.maxy, given.maxl, given.maxg}); },
                              [&](const record::RecordError&) {
                                const std::size_t got = naq.reached_at_end();
                                return std::string("the NAQ file ends in its counts of years, locations and "
                                                   "genotypes, ") +
                                       (got == 0 ? "before the first" : "after " + std::to_string(got) + " of the 3");
                              });
  const Dimensions& header = facts_.dims;
  const std::pair<bool, const Layout*> compared[3] = {{given.maxy == header.maxy, &YEARS_MISMATCH},
                                                     {given.maxl == header.maxl, &LOCATIONS_MISMATCH},
                                                     {given.maxg == header.maxg, &GENOTYPES_MISMATCH}};
  Refusal refused;
  for (const auto& [same, message] : compared) {
    if (same) continue;
    // The listing names the first count that differs; the refusal line
    // names them all.
    files_.elm.write(SEPARATOR);
    files_.elm.write(*message);
    con_.write(*message);
    // Setting the kind is what makes run stop; when all three counts agree, the default refusal is
    // returned and run goes on.
    refused.kind = Refusal::Kind::CountMismatch;
    refused.prx = header;
    refused.naq = given;
    refused.file = naq.name();
    refused.record = naq.value_record();
    break;
  }
  return refused;
}

void Driver::read_names() {
  const Dimensions& dims = facts_.dims;
  year_ = year_state(workspace_, dims);
  names_ = name_tables(workspace_, dims);
  // facts_ receives the tables here although job::read_names fills them only at the end of this
  // method, so both must refer to the same storage.
  facts_.years = names_.years;
  facts_.locations = names_.locations;
  facts_.genotypes = names_.genotypes;
  eliminations_.reserve(static_cast<std::size_t>(dims.maxl));
  // Four stretches of MAXL entries, one for each matrix of a block. With MAXL 10 that is 40
  // entries: check_values takes the first 10 for the proximities, and report_block finds a count
  // matrix's stretch at its Matrix value times 10.
  row_records_.assign(4 * static_cast<std::size_t>(dims.maxl), 0);
  if (!outputs_.empty()) {
    copies_[0] = {workspace_.values_copy(), workspace_.counts_copy(0), workspace_.counts_copy(1),
                  workspace_.counts_copy(2)};
    // Both entries start as the same set, so indexing by block number works whether or not a
    // second set is added later.
    copies_[1] = copies_[0];
  }
  progress(" Read names of years, locations & entries in job");
  for (const Warning& w : job::read_names(files_.naq, files_.elm, names_)) warnings_.report(files_.naq.name(), w);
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
    Warning w = decimal_comma(*found.first_comma, year);
    // One warning stands for all the rows concerned: commas on 7 rows give a single warning that
    // describes the first and carries 7 cases.
    w.cases = found.comma_rows;
    warnings_.report(prx, w);
  }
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
    // The subspan gives each triangle the starting records of its own rows, so that a warning can
    // point to the place in the PRX file.
    const CountRows rows{m, triangle->marginal, triangle->cells, records.subspan(static_cast<std::size_t>(m) * L, L)};
    if (std::optional<Warning> w = negative_counts(rows)) warnings_.report(prx, *w);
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
  record::OutStream& elm = files_.elm;
  // Taken now, while the last value read is still the year index; reading the block moves it on,
  // and the reduction warning at the end needs the place where the block began.
  const std::int64_t year_record = files_.prx.value_record();
  const record::Name& year_name = names_.years[static_cast<std::size_t>(year - 1)];
  const matrices::Options& options = facts_.options;
  files_.ema.write(YEAR_LABEL, {year, year_name});
  files_.mae.write(YEAR_LABEL, {year, year_name});
  elm.write(YEAR_HEADING, {year_name});
  con_.write(YEAR_HEADING, {year_name});

  const std::string label = year_label(year, std::string_view(year_name.data(), year_name.size()));
  progress(" Read cummulative matrices");
  matrices::BlockFindings found;
  record::restate_end_of_file([&] { found = matrices::read_year_block(files_.prx, year_, row_records_); },
                              [&](const record::RecordError& e) { return label + ": " + e.detail(); });
  report_block(found, label);
  progress(" Calculate weighted or unweighted averages");
  // The divisor also tells check_values which cells the averaging reached, so the same choice has
  // to serve both.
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
  // Such a job is checked twice: above as correlations, with `converted` false, and here as SEDs,
  // with `converted` true. The first check must come before the conversion overwrites the
  // correlations.
  if (options.to_sed()) {
    progress(" Convert CORs to SEDs");
    matrices::correlation_to_sed(year_.proximity, year_.location.cells, year_.maxl);
    check_values(matrices::Domain::Sed, year_.location.cells, true);
  }
  if (!outputs_.empty()) {
    // The transforms leave the counts as read. With one set of copies the
    // added outputs may still be writing the last block from it.
    const Copies& to = copies_[block % 2];
    if (to.values.data() == copies_[(block + 1) % 2].values.data()) outputs_.release();
    std::copy(year_.proximity.begin(), year_.proximity.end(), to.values.begin());
    std::copy(year_.genotype.cells.begin(), year_.genotype.cells.end(), to.genotype.begin());
    std::copy(year_.location.cells.begin(), year_.location.cells.end(), to.location.begin());
    std::copy(year_.year.cells.begin(), year_.year.cells.end(), to.year.begin());
  }
  progress(" Record locations with no comparisions");
  screening::mark_no_comparisons(year_, names_.locations, elm);
  progress(" Eliminate locations with empty cells");
  screening::eliminate_empty_cells(year_, names_.locations, elm, eliminations_);
  progress(" Recalculate marginal frequencies");
  // Follows the elimination, so that the marginals listed next, and those handed to the added
  // outputs, describe the year after screening.
  screening::recompute_marginals(year_);
  progress(" Write marginal frequencies");
  screening::list_marginals(year_, names_.locations, elm);
  progress(" Write eliminated matrices", " Write eliminated natrices");
  writers::write_full_matrices(year_, files_.mae);
  show_outputs(block, year);

  // Renewed for every block: the packing works on this second table, and names_.locations has to
  // stay whole for the screening of the next year.
  std::copy(names_.locations.begin(), names_.locations.end(), names_.locations2.begin());
  progress(" Calculate and write reduced matrices");
  const writers::CellsLeftBehind left = writers::pack_retained(year_, names_.locations2);
  if (left.any()) warnings_.report(files_.prx.name(), reduction_warning(year_record, left));
  writers::write_reduced_matrices(year_, names_.locations2, files_.ema, elm);
}

// Values the year's matrix cannot hold as the option letters read it, in
// the cells that `counts` says the last step reached.
void Driver::check_values(matrices::Domain domain, std::span<const std::int32_t> counts, bool converted) {
  const matrices::DomainFindings found = matrices::check_domain(year_.proximity, counts, domain);
  // Values that are not finite are counted apart from those outside the domain, so both counts
  // must be zero before the check can end without a warning.
  if (found.outside.cells == 0 && found.not_finite.cells == 0) return;
  const DomainCheck check{domain, &facts_.options, converted, names_.locations,
                          std::span<const std::int64_t>(row_records_).first(static_cast<std::size_t>(year_.maxl))};
  for (const Warning& w : domain_warnings(found, check)) warnings_.report(files_.prx.name(), w);
}

// The added outputs see the year after screening, before the reduction
// packs the matrices in place.
void Driver::show_outputs(std::int32_t block, std::int32_t year) {
  if (outputs_.empty()) return;
  screening::ScreenedYear screened;
  screened.block = block;
  screened.year = year;
  screened.year_name = names_.years[static_cast<std::size_t>(year - 1)];
  // Must use the same index as the copying in screen_year: block 2 was copied to set 0 and is read
  // from set 0.
  const Copies& from = copies_[block % 2];
  screened.values = from.values;
  screened.genotype_counts = from.genotype;
  screened.location_counts = from.location;
  screened.year_counts = from.year;
  screened.status = year_.status;
  // The marginals, like the status and retained entries, come from the screened year state,
  // whereas the matrices above are the copies from before screening. The cells therefore need not
  // add up to these marginals once a location has been eliminated.
  screened.g_com = year_.genotype.marginal;
  screened.l_com = year_.location.marginal;
  screened.y_com = year_.year.marginal;
  screened.eliminations = eliminations_;
  screened.retained = year_.retained;
  outputs_.year(screened);
}

}  // namespace job
