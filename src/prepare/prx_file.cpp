#include "prepare/prx_file.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "prepare/tasks.hpp"
#include "record/numbers.hpp"
#include "record/record_error.hpp"

namespace prepare {

namespace {

constexpr std::size_t kValuesPerRecord = 10;
// The text of a block is made in pieces of about this many values, a few
// pieces for each thread at a time.
constexpr std::size_t kPieceValues = std::size_t{1} << 13;
constexpr std::size_t kPiecesPerThread = 2;
// The longest text of a count ("-2147483648") and of a real, each with its
// separator.
constexpr std::size_t kCountText = 11 + 1;
constexpr std::size_t kRealText = record::kMaxNumberText + 1;

// The four matrices of a block, in the order the file holds them.
enum class Matrix : std::uint8_t { Proximities, Genotypes, Locations, Years };

// A block's matrices as its text shows them: the triangles, and each count
// triangle's marginals.
struct BlockMatrices {
  const ProximitySums& sums;
  std::array<std::vector<std::int64_t>, 3> marginals;
};

// Rows [first, last) of one matrix: a piece of the block's text.
struct Piece {
  Matrix matrix;
  std::size_t first, last;
};

// One matrix row at `out`: the values, kValuesPerRecord to a record, each
// at most record::kMaxNumberText bytes and a separator. Returns the end.
template <class Each>
char* append_row(char* out, std::size_t count, Each&& each) {
  for (std::size_t k = 0; k < count; ++k) {
    out = each(out, k);
    *out++ = (k + 1) % kValuesPerRecord == 0 || k + 1 == count ? '\n' : ' ';
  }
  return out;
}

std::span<const std::int32_t> counts(const ProximitySums& sums, Matrix m) {
  if (m == Matrix::Genotypes) return sums.genotype_comparisons();
  if (m == Matrix::Locations) return sums.location_comparisons();
  return sums.year_comparisons();
}

// The text of a piece at `out`, which has room for its longest; returns
// the end.
char* write_piece(char* out, const BlockMatrices& block, const Piece& piece) {
  if (piece.matrix == Matrix::Proximities) {
    const double* pii = block.sums.proximities().data();
    for (std::size_t i = piece.first; i < piece.last; ++i) {
      const double* row = pii + cell_of(i, 0);
      out = append_row(out, i + 1, [&](char* at, std::size_t k) { return record::write_shortest(at, row[k]); });
    }
    return out;
  }
  const std::int32_t* cells = counts(block.sums, piece.matrix).data();
  const std::vector<std::int64_t>& m = block.marginals[static_cast<std::size_t>(piece.matrix) - 1];
  for (std::size_t i = piece.first; i < piece.last; ++i) {
    const std::int32_t* row = cells + cell_of(i, 0);
    out = append_row(out, i + 2, [&](char* at, std::size_t k) { return record::write_int(at, k == 0 ? m[i] : row[k - 1]); });
  }
  return out;
}

// The block's rows cut into pieces of about kPieceValues values each (a
// longer row is a piece of its own).
std::vector<Piece> pieces_of(std::size_t locations) {
  std::vector<Piece> pieces;
  for (const Matrix m : {Matrix::Proximities, Matrix::Genotypes, Matrix::Locations, Matrix::Years}) {
    std::size_t first = 0, values = 0;
    for (std::size_t i = 0; i < locations; ++i) {
      values += m == Matrix::Proximities ? i + 1 : i + 2;
      if (values < kPieceValues && i + 1 < locations) continue;
      pieces.push_back({m, first, i + 1});
      first = i + 1;
      values = 0;
    }
  }
  return pieces;
}

// Room for the longest text of a piece.
std::size_t room_for(const Piece& p) {
  const bool reals = p.matrix == Matrix::Proximities;
  const std::size_t values = cell_of(p.last, 0) - cell_of(p.first, 0) + (reals ? 0 : p.last - p.first);
  return values * (reals ? kRealText : kCountText);
}

// Each location's off-diagonal sums of the three count triangles, in one
// pass; beyond 32 bits a fatal error.
std::array<std::vector<std::int64_t>, 3> marginals(const ProximitySums& sums, const record::OutStream& out) {
  const std::size_t locations = sums.locations();
  const std::int32_t* cells[3] = {sums.genotype_comparisons().data(), sums.location_comparisons().data(),
                                  sums.year_comparisons().data()};
  std::array<std::vector<std::int64_t>, 3> m;
  for (auto& v : m) v.assign(locations, 0);
  std::size_t at = 0;
  for (std::size_t i = 0; i < locations; ++i, ++at) {  // ++at: the diagonal
    for (std::size_t j = 0; j < i; ++j, ++at) {
      for (std::size_t c = 0; c < 3; ++c) {
        m[c][i] += cells[c][at];
        m[c][j] += cells[c][at];
      }
    }
  }
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t i = 0; i < locations; ++i) {
      if (m[c][i] <= std::numeric_limits<std::int32_t>::max()) continue;
      throw record::RecordError(record::Fault::OutOfRange, record::Role::PRX, out.name(), 0, {},
                                "the marginal of location " + std::to_string(i + 1) +
                                    " exceeds 2147483647, the largest count a PRX file holds");
    }
  }
  return m;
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

void write_prx_block(record::OutStream& out, std::int64_t year_index, const ProximitySums& sums, unsigned threads) {
  if (sums.overflowed()) {
    throw record::RecordError(record::Fault::OutOfRange, record::Role::PRX, out.name(), 0, {},
                              "a count of comparisons exceeds 2147483647, the largest count a PRX file holds");
  }
  const std::size_t locations = sums.locations();
  const BlockMatrices block{sums, marginals(sums, out)};
  out.write_bytes(std::to_string(year_index) + '\n');
  const std::vector<Piece> pieces = pieces_of(locations);
  std::size_t room = 0;
  for (const Piece& p : pieces) room = std::max(room, room_for(p));
  const std::size_t batch = std::max<std::size_t>(1, threads * kPiecesPerThread);
  std::vector<std::unique_ptr<char[]>> texts(batch);
  std::vector<std::size_t> sizes(batch, 0);
  for (auto& t : texts) t.reset(new char[room]);  // written before it is read
  for (std::size_t first = 0; first < pieces.size(); first += batch) {
    const std::size_t count = std::min(batch, pieces.size() - first);
    run_tasks(count, threads, [&](std::size_t k) {
      sizes[k] = static_cast<std::size_t>(write_piece(texts[k].get(), block, pieces[first + k]) - texts[k].get());
    });
    for (std::size_t k = 0; k < count; ++k) out.write_bytes(std::string_view(texts[k].get(), sizes[k]));
  }
}

}  // namespace prepare
