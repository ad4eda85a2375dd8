#include "pairs_as_they_come.hpp"

#include <algorithm>
#include <utility>

#include "pair_numbers.hpp"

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
  const PairNumbers numbers{INTEGER(columns_[1]),  INTEGER(columns_[2]),  INTEGER(columns_[3]),  INTEGER(columns_[5]),
                            INTEGER(columns_[9]),  INTEGER(columns_[10]), INTEGER(columns_[11]), INTEGER(columns_[12]),
                            INTEGER(columns_[18]), REAL(columns_[8]),     REAL(columns_[13]),    REAL(columns_[14]),
                            REAL(columns_[15]),    REAL(columns_[16]),    REAL(columns_[17])};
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
      numbers.set(p, k, block.year, block.block, i, j);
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

}  // namespace proxscreen_r
