#include "prepare/prx_file.hpp"

#include <limits>
#include <span>
#include <vector>

#include "record/numbers.hpp"
#include "record/record_error.hpp"

namespace prepare {

namespace {

constexpr std::size_t kValuesPerRecord = 10;
// Text is handed to the stream in pieces of about this size.
constexpr std::size_t kPiece = std::size_t{1} << 16;

// The text of a block as it is built, handed on piece by piece.
class BlockText {
 public:
  explicit BlockText(record::OutStream& out) : out_(out) { text_.reserve(kPiece + 4096); }

  // One matrix row: the values, kValuesPerRecord to a record.
  template <class Each>
  void row(std::size_t count, Each&& each) {
    for (std::size_t k = 0; k < count; ++k) {
      char buf[record::kMaxNumberText];
      char* end = each(buf, k);
      text_.append(buf, static_cast<std::size_t>(end - buf));
      text_ += (k + 1) % kValuesPerRecord == 0 || k + 1 == count ? '\n' : ' ';
    }
    if (text_.size() >= kPiece) flush();
  }
  void flush() {
    out_.write_bytes(text_);
    text_.clear();
  }

 private:
  record::OutStream& out_;
  std::string text_;
};

// Each location's off-diagonal sum of a count triangle.
std::vector<std::int64_t> marginals(std::span<const std::int32_t> cells, std::size_t locations) {
  std::vector<std::int64_t> m(locations, 0);
  std::size_t at = 0;
  for (std::size_t i = 0; i < locations; ++i) {
    for (std::size_t j = 0; j < i; ++j, ++at) {
      m[i] += cells[at];
      m[j] += cells[at];
    }
    ++at;  // the diagonal
  }
  return m;
}

void write_counts(BlockText& text, std::span<const std::int32_t> cells, std::size_t locations,
                  const record::OutStream& out) {
  const std::vector<std::int64_t> m = marginals(cells, locations);
  for (std::size_t i = 0; i < locations; ++i) {
    if (m[i] > std::numeric_limits<std::int32_t>::max()) {
      throw record::RecordError(record::Fault::OutOfRange, record::Role::PRX, out.name(), 0, {},
                                "the marginal of location " + std::to_string(i + 1) +
                                    " exceeds 2147483647, the largest count a PRX file holds");
    }
    const std::int32_t* row = cells.data() + cell_of(i, 0);
    text.row(i + 2, [&](char* buf, std::size_t k) { return record::write_int(buf, k == 0 ? m[i] : row[k - 1]); });
  }
}

}  // namespace

void write_prx_head(record::OutStream& out, const PrxHead& head) {
  std::string text = std::to_string(head.years) + ' ' + std::to_string(head.locations) + ' ' +
                     std::to_string(head.genotypes) + " 1 " + std::to_string(head.years) + '\n';
  text += "     ";
  text += head.weighted ? 'W' : 'U';
  text += "     ";
  text += head.correlations ? 'C' : 'R';
  text += "     C     Z\n";
  out.write_bytes(text);
}

void write_prx_block(record::OutStream& out, std::int64_t year_index, const ProximitySums& sums) {
  if (sums.overflowed()) {
    throw record::RecordError(record::Fault::OutOfRange, record::Role::PRX, out.name(), 0, {},
                              "a count of comparisons exceeds 2147483647, the largest count a PRX file holds");
  }
  BlockText text(out);
  const std::size_t locations = sums.locations();
  text.row(1, [&](char* buf, std::size_t) { return record::write_int(buf, year_index); });
  const std::span<const double> pii = sums.proximities();
  for (std::size_t i = 0; i < locations; ++i) {
    const double* row = pii.data() + cell_of(i, 0);
    text.row(i + 1, [&](char* buf, std::size_t k) { return record::write_shortest(buf, row[k]); });
  }
  write_counts(text, sums.genotype_comparisons(), locations, out);
  write_counts(text, sums.location_comparisons(), locations, out);
  write_counts(text, sums.year_comparisons(), locations, out);
  text.flush();
}

}  // namespace prepare
