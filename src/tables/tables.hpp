#pragma once
// The CSV tables of a job for R and pandas (version 2): <base>.pairs.csv,
// one row per cell between two different locations of each year block,
// <base>.locations.csv, one row per location and block, telling what the
// screening did with it, and <base>.matrix-<block>.csv, each block's reduced
// matrix square and labelled, ready for clustering.
//
// Each block's values are formatted once, into one reusable text arena, and
// copied from there into the pairs table and both halves of the matrix.
// Rows are built in a reusable buffer for each file and handed to their
// stream in pieces of whole lines, so that memory stays the same whatever
// the number of blocks and a failed write leaves whole lines only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/out_stream.hpp"
#include "outputs/added_output.hpp"
#include "sites/groups.hpp"

namespace tables {

class Writer final : public outputs::AddedOutput {
 public:
  // Text goes to a stream once this much has gathered, always at a line
  // end; the streams' buffers should hold at least kChunk + kMaxLine bytes
  // so that every piece of the two tables reaches the file whole (a matrix
  // row may be longer and then goes in pieces).
  static constexpr std::size_t kChunk = 64 * 1024;
  static constexpr std::size_t kMaxLine = 1024;

  // The matrix files are opened through `matrices`, one a block.
  Writer(record::OutStream& pairs, record::OutStream& locations, outputs::OutputFiles& matrices);

  bool shows_groups() const override { return true; }

  // The header rows of both tables; the names of the job made into CSV
  // fields once, for every block.
  void begin(const job::JobFacts& job) override;

  // The rows of one screened block in both tables, and its matrix file.
  void year(const outputs::Block& block) override;

  // Every row is with its stream once the year is written; a refused job,
  // which showed no year, gets the header rows alone.
  void end(const outputs::JobEnd& end) override;

 private:
  // What a location's row shows of the retained locations it shares a
  // non-empty cell with, gathered in one pass over the triangle.
  struct Partners {
    std::int32_t count = 0;
    double sum = 0, min = 0, max = 0, best = 0;
    std::int32_t nearest = 0;  // 0: none yet
  };

  void format_values(const job::Snapshot& y);
  void write_pairs(const job::Snapshot& y);
  void write_locations(const job::Snapshot& y);
  void write_matrix(const job::Snapshot& y);
  void gather_partners(const job::Snapshot& y);
  void label_retained();
  // Lines gathered for one stream, handed on in pieces of whole lines.
  struct Rows {
    std::unique_ptr<char[]> buf;
    std::size_t len = 0;
  };
  // Hands the lines gathered so far to the stream.
  static void hand_on(Rows& rows, record::OutStream& out);
  // Room for `need` more bytes, handing on what has gathered when a piece
  // is full; call at a line start only.
  char* line(Rows& rows, record::OutStream& out, std::size_t need = kMaxLine) const {
    if (rows.len > kChunk || cap_ - rows.len < need) hand_on(rows, out);
    return rows.buf.get() + rows.len;
  }
  std::string_view location_field(std::int32_t loc) const;  // "loc,name,"
  std::string_view location_name(std::int32_t loc) const;   // "name"
  // Cell `cell`'s value with the comma that follows it.
  std::string_view value_field(std::size_t cell) const {
    return {text_.get() + text_at_[cell], text_at_[cell + 1] - text_at_[cell]};
  }

  record::OutStream& pairs_;
  record::OutStream& locations_;
  outputs::OutputFiles& matrices_;
  // The rows of the pairs table, of the locations table and of the matrix
  // file; each holds cap_ bytes.
  Rows pair_rows_, location_rows_, matrix_rows_;
  std::size_t cap_ = 0;

  void write_headers();

  std::int32_t maxl_ = 0;
  bool sed_ = false;
  std::span<const record::Name> names_;
  // Every location's "number,name," one after the other, then padding; for
  // location k its text runs from field_at_[k-1] to field_at_[k], its name
  // from name_at_[k-1].
  bool headers_written_ = false;
  std::string fields_;
  std::vector<std::uint32_t> field_at_, name_at_;
  // Each name without trailing blanks, as valid UTF-8, by location - 1.
  std::vector<std::string> plain_names_;
  // Per block, reused: each cell's value as text ("NA" when empty) and a
  // comma, in cell order, the diagonal left out; cell c runs from
  // text_at_[c] to text_at_[c + 1]. Sized once for the longest texts; only
  // the pages the values fill are ever touched.
  std::unique_ptr<char[]> text_;
  std::vector<std::uint32_t> text_at_;
  // Per block, reused: the elimination order, partners and group by
  // location; the retained locations and their labels as CSV fields.
  std::vector<std::int32_t> order_, group_, retained_;
  std::vector<Partners> partners_;
  std::vector<std::string> labels_, plain_labels_;
  // The block's "year,year_index,block," (year_prefix_length_ bytes, then
  // padding) and a triangle row's "loc2,name2,measure,".
  std::string year_prefix_, row_prefix_, reason_, sentence_;
  std::size_t year_prefix_length_ = 0;
};

}  // namespace tables
