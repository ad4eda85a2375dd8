#include "pairs_as_they_come.hpp"

#include <algorithm>
#include <utility>

#include "tables_frames.hpp"

namespace proxscreen_r {

namespace {

// The columns of the pairs' frame, in the tables' order, with their types;
// after them the names as R's texts and the measure's word.
constexpr const char* kColumnNames[] = {
    "year",    "year_index", "block",       "loc1",        "loc1_name", "loc2",       "loc2_name",
    "measure", "value",      "n_genotypes", "n_locations", "n_years",   "in_reduced", "r",
    "r_low",   "r_high",     "year_r",      "loo_min_r",   "similar"};
constexpr SEXPTYPE kColumnTypes[] = {STRSXP,  INTSXP,  INTSXP,  INTSXP,  STRSXP,  INTSXP,  STRSXP,
                                     STRSXP,  REALSXP, INTSXP,  INTSXP,  INTSXP,  INTSXP,  REALSXP,
                                     REALSXP, REALSXP, REALSXP, REALSXP, INTSXP};
constexpr int kColumns = 19;
constexpr int kNames = kColumns, kWord = kColumns + 1;

// Runs `work`, which calls R's C interface only (it throws nothing), where
// an error of R ends it without leaving this function: false then. The
// job's thread is running meanwhile, so that R's error must not unwind
// through the frames that hold it.
template <class Work>
bool within_r(Work& work) {
  return R_ToplevelExec([](void* data) { (*static_cast<Work*>(data))(); }, &work) == TRUE;
}

}  // namespace

void PairsWatch::begun(const matrices::Dimensions& dims) {
  const std::lock_guard<std::mutex> hold(mutex_);
  dims_ = dims;
  begun_ = true;
  changed_.notify_one();
}

void PairsWatch::taken(const tables::CollectedBlock& block) {
  const std::lock_guard<std::mutex> hold(mutex_);
  blocks_.push_back({block.block, block.year, block.year_name});
  changed_.notify_one();
}

void PairsWatch::ended() {
  const std::lock_guard<std::mutex> hold(mutex_);
  ended_ = true;
  changed_.notify_one();
}

PairsWatch::Next PairsWatch::wait(bool begun_seen) {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [&] { return ended_ || (begun_ && !begun_seen) || !blocks_.empty(); });
  Next next;
  next.begun = begun_;
  next.ended = ended_;
  next.dims = dims_;
  next.blocks = std::move(blocks_);
  blocks_.clear();
  return next;
}

bool PairsAsTheyCome::begin(const matrices::Dimensions& dims, bool sed, const std::vector<std::string>& names) {
  maxl_ = std::max(dims.maxl, 0);
  cells_ = static_cast<std::size_t>(maxl_) * static_cast<std::size_t>(std::max(maxl_ - 1, 0)) / 2;
  capacity_blocks_ = static_cast<std::size_t>(std::max(dims.maxy, 0));
  const double rows = static_cast<double>(cells_) * static_cast<double>(capacity_blocks_);
  if (rows > static_cast<double>(R_XLEN_T_MAX)) return false;
  SEXP made = R_NilValue;
  auto make = [&] {
    const auto n = static_cast<R_xlen_t>(cells_ * capacity_blocks_);
    SEXP all = PROTECT(Rf_allocVector(VECSXP, kColumns + 2));
    for (int k = 0; k < kColumns; ++k) SET_VECTOR_ELT(all, k, Rf_allocVector(kColumnTypes[k], n));
    SEXP texts = Rf_allocVector(STRSXP, static_cast<R_xlen_t>(names.size()));
    SET_VECTOR_ELT(all, kNames, texts);
    for (std::size_t k = 0; k < names.size(); ++k) {
      SET_STRING_ELT(texts, static_cast<R_xlen_t>(k),
                     Rf_mkCharLenCE(names[k].data(), static_cast<int>(names[k].size()), CE_UTF8));
    }
    SET_VECTOR_ELT(all, kWord, Rf_mkString(sed ? "sed" : "r"));
    R_PreserveObject(all);
    UNPROTECT(1);
    made = all;
  };
  if (!within_r(make)) return false;
  columns_ = Rcpp::List(made);
  R_ReleaseObject(made);
  names_ = columns_[kNames];
  word_ = STRING_ELT(columns_[kWord], 0);
  ready_ = true;
  return true;
}

void PairsAsTheyCome::fill(const PairsWatch::BlockFacts& block, tables::TableCollector& collector) {
  if (!ready_) return;
  if (filled_ >= capacity_blocks_) {
    ready_ = false;  // more blocks than the header's years: made after the job
    return;
  }
  SEXP year_text = R_NilValue;
  auto make = [&] {
    year_text = Rf_mkCharLenCE(block.year_name.data(), static_cast<int>(block.year_name.size()), CE_UTF8);
  };
  if (!within_r(make)) {
    ready_ = false;
    return;
  }
  // The text is held by the year column from its first row on.
  SEXP year = columns_[0], loc1_name = columns_[4], loc2_name = columns_[6], measure = columns_[7];
  int* const year_index = INTEGER(columns_[1]);
  int* const block_number = INTEGER(columns_[2]);
  int* const loc1 = INTEGER(columns_[3]);
  int* const loc2 = INTEGER(columns_[5]);
  double* const value = REAL(columns_[8]);
  int* const n_genotypes = INTEGER(columns_[9]);
  int* const n_locations = INTEGER(columns_[10]);
  int* const n_years = INTEGER(columns_[11]);
  int* const in_reduced = INTEGER(columns_[12]);
  double* const r = REAL(columns_[13]);
  double* const r_low = REAL(columns_[14]);
  double* const r_high = REAL(columns_[15]);
  double* const year_r = REAL(columns_[16]);
  double* const loo_min_r = REAL(columns_[17]);
  int* const similar = INTEGER(columns_[18]);
  const std::lock_guard<std::mutex> hold(collector.columns_lock());
  const tables::PairColumns& p = collector.pair_columns();
  std::size_t k = filled_ * cells_;
  for (std::int32_t i = 2; i <= maxl_; ++i) {
    const SEXP second = STRING_ELT(names_, i - 1);
    for (std::int32_t j = 1; j < i; ++j, ++k) {
      const auto row = static_cast<R_xlen_t>(k);
      SET_STRING_ELT(year, row, year_text);
      SET_STRING_ELT(loc1_name, row, STRING_ELT(names_, j - 1));
      SET_STRING_ELT(loc2_name, row, second);
      SET_STRING_ELT(measure, row, word_);
      year_index[k] = block.year;
      block_number[k] = block.block;
      loc1[k] = j;
      loc2[k] = i;
      value[k] = p.n_years[k] == 0 ? NA_REAL : p.value[k];
      n_genotypes[k] = p.n_genotypes[k];
      n_locations[k] = p.n_locations[k];
      n_years[k] = p.n_years[k];
      in_reduced[k] = p.in_reduced[k];
      r[k] = na_for_nan(p.r[k]);
      r_low[k] = na_for_nan(p.r_low[k]);
      r_high[k] = na_for_nan(p.r_high[k]);
      year_r[k] = na_for_nan(p.year_r[k]);
      loo_min_r[k] = na_for_nan(p.loo_min_r[k]);
      similar[k] = p.similar[k] < 0 ? NA_INTEGER : p.similar[k];
    }
  }
  ++filled_;
}

Rcpp::RObject PairsAsTheyCome::frame(std::size_t blocks) const {
  if (!ready_ || filled_ != blocks || blocks != capacity_blocks_) return Rcpp::RObject();
  Rcpp::List frame(kColumns);
  Rcpp::CharacterVector names(kColumns);
  for (int k = 0; k < kColumns; ++k) {
    frame[k] = columns_[k];
    names[k] = kColumnNames[k];
  }
  frame.attr("names") = names;
  frame.attr("class") = "data.frame";
  frame.attr("row.names") =
      Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(cells_ * capacity_blocks_));
  return frame;
}

Rcpp::RObject pairs_after_job(tables::TableCollector& collector) {
  const tables::CollectedTables& t = collector.tables();
  matrices::Dimensions taken = t.dims;
  taken.maxy = static_cast<std::int32_t>(t.blocks.size());
  PairsAsTheyCome pairs;
  if (pairs.begin(taken, t.sed, t.names)) {
    for (const tables::CollectedBlock& b : t.blocks) pairs.fill({b.block, b.year, b.year_name}, collector);
  }
  Rcpp::RObject frame = pairs.frame(t.blocks.size());
  if (frame.isNULL()) Rcpp::stop("proxscreen: R cannot hold the pairs' data frame of this job (out of memory)");
  return frame;
}

}  // namespace proxscreen_r
