// A job prepared in the R session: from a table file, as `proxscreen
// prepare` reads it, or from a data frame's columns, whose values reach the
// library as the 64-bit reals R holds.

#include <Rcpp.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "prepare/prepare.hpp"
#include "prepare/tasks.hpp"
#include "record/record_error.hpp"

namespace {

// The settings prepare() was given, as the command line's options set them.
prepare::Settings settings_of(const Rcpp::List& options, const Rcpp::CharacterVector& files) {
  prepare::Settings s;
  s.table = Rcpp::as<std::string>(options["table"]);
  s.files = prepare::JobFileNames{Rcpp::as<std::string>(files[0]), Rcpp::as<std::string>(files[1]),
                                  Rcpp::as<std::string>(files[2])};
  s.min_genotypes = Rcpp::as<int>(options["min_genotypes"]);
  s.own_r = Rcpp::as<double>(options["own_r"]);
  s.weighted = Rcpp::as<bool>(options["weighted"]);
  s.correlations = Rcpp::as<bool>(options["correlations"]);
  if (!Rf_isNull(options["title"])) s.title = Rcpp::as<std::string>(options["title"]);
  s.threads = prepare::default_threads();
  return s;
}

Rcpp::List summary_list(const prepare::Summary& s) {
  return Rcpp::List::create(
      Rcpp::Named("status") = "ok", Rcpp::Named("column_problem") = Rcpp::String(s.column_problem, CE_UTF8),
      Rcpp::Named("rows") = static_cast<double>(s.rows), Rcpp::Named("missing") = static_cast<double>(s.missing),
      Rcpp::Named("years") = static_cast<double>(s.years), Rcpp::Named("locations") = static_cast<double>(s.locations),
      Rcpp::Named("genotypes") = static_cast<double>(s.genotypes),
      Rcpp::Named("trials") = static_cast<double>(s.trials),
      Rcpp::Named("comparisons") = static_cast<double>(s.comparisons),
      Rcpp::Named("too_few") = static_cast<double>(s.too_few),
      Rcpp::Named("constant") = static_cast<double>(s.constant));
}

Rcpp::List failed(const record::RecordError& e) {
  return Rcpp::List::create(Rcpp::Named("status") = "fatal",
                            Rcpp::Named("message") = Rcpp::String(std::string(e.what()) + "; nothing was prepared",
                                                                  CE_UTF8));
}

// The texts of a character vector as views into R's strings, which stay
// while the call lasts.
std::vector<std::string_view> views(const Rcpp::CharacterVector& v) {
  std::vector<std::string_view> out(static_cast<std::size_t>(v.size()));
  for (R_xlen_t k = 0; k < v.size(); ++k) {
    const SEXP s = STRING_ELT(v, k);
    out[static_cast<std::size_t>(k)] = s == NA_STRING ? std::string_view() : std::string_view(CHAR(s));
  }
  return out;
}

}  // namespace

// The job's three files (PRX, NAQ, names.csv) from the table file
// options$table; `columns` names the year, location, genotype, value and
// trial columns, NA for the one found by its header's name (the trial:
// none).
// [[Rcpp::export(.prepare_file)]]
Rcpp::List prepare_file(Rcpp::List options, Rcpp::CharacterVector columns, Rcpp::CharacterVector files) {
  prepare::Settings s = settings_of(options, files);
  for (std::size_t k = 0; k < prepare::kColumns; ++k) {
    if (!Rcpp::CharacterVector::is_na(columns[static_cast<R_xlen_t>(k)])) {
      s.columns[k] = Rcpp::as<std::string>(columns[static_cast<R_xlen_t>(k)]);
    }
  }
  try {
    return summary_list(prepare::prepare_job(s));
  } catch (const record::RecordError& e) {
    return failed(e);
  }
}

// The same from the columns of a data frame: `year`, `location`, `genotype`
// and `trial` (NULL for none) as text, `value` as reals (NA where
// missing); `headers` their names in the data frame, by the same order.
// [[Rcpp::export(.prepare_columns)]]
Rcpp::List prepare_columns(Rcpp::List options, Rcpp::List data, Rcpp::CharacterVector headers,
                           Rcpp::CharacterVector files) {
  const prepare::Settings s = settings_of(options, files);
  const std::vector<std::string_view> year = views(data["year"]), location = views(data["location"]),
                                      genotype = views(data["genotype"]);
  const std::vector<std::string_view> trial =
      Rf_isNull(data["trial"]) ? std::vector<std::string_view>() : views(data["trial"]);
  const Rcpp::NumericVector value = data["value"];
  prepare::ColumnTable table;
  table.name = s.table;
  for (std::size_t k = 0; k < prepare::kColumns; ++k) table.headers[k] = Rcpp::as<std::string>(headers[k]);
  table.year = year;
  table.location = location;
  table.genotype = genotype;
  table.trial = trial;
  table.value = std::span<const double>(value.begin(), static_cast<std::size_t>(value.size()));
  try {
    return summary_list(prepare::prepare_job(table, s));
  } catch (const record::RecordError& e) {
    return failed(e);
  }
}

// The positions (from 1) of the year, location, genotype, value and trial
// columns among `header`, found as prepare finds them in a table's header
// (`choice`: NA where the column is found by its usual names; the trial:
// none), or the problem that keeps one from being found.
// [[Rcpp::export(.resolve_columns)]]
Rcpp::List resolve_columns(Rcpp::CharacterVector header, Rcpp::CharacterVector choice) {
  const std::vector<std::string_view> names = views(header);
  prepare::ColumnChoice chosen;
  for (std::size_t k = 0; k < prepare::kColumns; ++k) {
    if (!Rcpp::CharacterVector::is_na(choice[static_cast<R_xlen_t>(k)])) {
      chosen[k] = Rcpp::as<std::string>(choice[static_cast<R_xlen_t>(k)]);
    }
  }
  const prepare::ResolvedColumns r = prepare::resolve_columns(names, chosen);
  Rcpp::IntegerVector at(prepare::kColumns);
  for (std::size_t k = 0; k < prepare::kColumns; ++k) {
    at[static_cast<R_xlen_t>(k)] = r.columns.at[k] == prepare::Columns::npos ? NA_INTEGER
                                                                             : static_cast<int>(r.columns.at[k] + 1);
  }
  return Rcpp::List::create(Rcpp::Named("at") = at, Rcpp::Named("problem") = Rcpp::String(r.problem, CE_UTF8));
}
