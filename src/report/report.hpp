#pragma once
// The HTML report of a job: one self-contained page that opens offline and
// fetches nothing. Its static part reads without script and in print (which
// sites to drop on the evidence of the last block, the job, the status grid,
// per year a picture of the heatmap and the eliminations, the site
// sections); its one script, embedded with the data it reads, draws the
// heatmaps of any size on a canvas with hover, zoom, search and a
// comparison of years. The page opens with the decision of the last block
// and the status grid of all years and draws every year on one scale, so the
// writer keeps what it needs of each year and writes the whole page at the
// end.

#include <memory>
#include <string_view>

#include "record/out_stream.hpp"
#include "outputs/added_output.hpp"

namespace report {

class Writer final : public outputs::AddedOutput {
 public:
  explicit Writer(record::OutStream& html);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool shows_groups() const override { return true; }
  bool shows_decision() const override { return true; }
  // The cells of every block, compressed, and the little else the page
  // keeps of each block until the end, with the buffers of one block's
  // work; for a PRX file of MAXY blocks, one a year as its header says.
  std::int64_t memory_bytes(const matrices::Dimensions& dims) const override;
  // What the writer holds now, in bytes: at most memory_bytes() of its job.
  std::int64_t held_bytes() const;
  // Once per job, before its first year.
  void begin(const job::JobFacts& job) override;
  // Once per year block, after its screening; nothing of the block is kept
  // by reference.
  void year(const outputs::Block& block) override;
  // Writes the page as whole lines through write_bytes, opening with the
  // job's warnings when it gave any; a refused job's page says why it was
  // refused. A failed write is the stream's fatal error. The stream is left
  // open.
  void end(const outputs::JobEnd& end) override;

 private:
  struct State;
  record::OutStream& html_;
  std::unique_ptr<State> state_;
};

}  // namespace report
