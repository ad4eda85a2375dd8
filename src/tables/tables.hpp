#pragma once
// The CSV tables of a job for R and pandas: <base>.pairs.csv, one row per
// cell of each year's triangle, and <base>.locations.csv, one row per
// location and year, telling what the screening did with it.
//
// Each year's rows are built in one reusable buffer and handed to their
// stream in pieces of whole lines, so that memory stays the same whatever
// the number of years and a failed write leaves whole lines only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "record/out_stream.hpp"
#include "screening/added_output.hpp"

namespace tables {

class Writer final : public screening::AddedOutput {
 public:
  // Text goes to a stream once this much has gathered, always at a line
  // end; the streams' buffers should hold at least kChunk + kMaxLine bytes
  // so that every piece reaches the file whole.
  static constexpr std::size_t kChunk = 64 * 1024;
  static constexpr std::size_t kMaxLine = 512;

  Writer(record::OutStream& pairs, record::OutStream& locations);

  // The header rows of both tables; the names of the job made into CSV
  // fields once, for every year.
  void begin(const matrices::JobFacts& job) override;

  // The rows of one screened year in both tables.
  void year(const screening::ScreenedYear& year) override;

  // Every row is with its stream once the year is written; a refused job,
  // which showed no year, gets the header rows alone.
  void end(const screening::JobEnd& end) override;

 private:
  // What a location's row shows of the retained locations it shares a
  // non-empty cell with, gathered in one pass over the triangle.
  struct Partners {
    std::int32_t count = 0;
    double sum = 0, min = 0, max = 0, best = 0;
    std::int32_t nearest = 0;  // 0: none yet
  };

  void write_pairs(const screening::ScreenedYear& y);
  void write_locations(const screening::ScreenedYear& y);
  void gather_partners(const screening::ScreenedYear& y);
  // Hands the lines gathered so far to the stream.
  void hand_on(record::OutStream& out);
  // Room for one more line, handing on what has gathered when a piece is full.
  char* line(record::OutStream& out) {
    if (len_ > kChunk) hand_on(out);
    return buf_.get() + len_;
  }
  char* put(char* p, const std::string& s) const;
  std::string_view location_field(std::int32_t loc) const;  // "loc,name,"
  std::string_view location_name(std::int32_t loc) const;   // "name"

  record::OutStream& pairs_;
  record::OutStream& locations_;
  std::unique_ptr<char[]> buf_;
  std::size_t len_ = 0;

  void write_headers();

  std::int32_t maxl_ = 0;
  bool sed_ = false;
  bool headers_written_ = false;
  // Every location's "number,name," one after the other; for location k its
  // text runs from field_at_[k-1] to field_at_[k], its name from name_at_[k-1].
  std::string fields_;
  std::vector<std::uint32_t> field_at_, name_at_;
  // Per year, reused: the elimination order by location, and the partners.
  std::vector<std::int32_t> order_;
  std::vector<Partners> partners_;
  std::string year_prefix_, row_prefix_;
};

}  // namespace tables
