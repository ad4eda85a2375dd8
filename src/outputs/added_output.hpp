#pragma once
// An output added beside the three files of a job (the CSV tables, the HTML
// report): handed the job's facts once when the job has read its names,
// then each year block after its screening, then the end of the job. A
// refused job shows it no facts and no block, only its end; a fatal fault
// stops the calls where it happens.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "job/facts.hpp"
#include "job/snapshot.hpp"
#include "outputs/value_texts.hpp"
#include "record/out_stream.hpp"
#include "sites/block_evidence.hpp"
#include "sites/decision.hpp"
#include "sites/groups.hpp"

namespace outputs {

// Files an added output opens as the job goes on, when their number is
// known only as the year blocks come (the tables' matrix file of each
// block).
class OutputFiles {
 public:
  // Creates or replaces <base><suffix> (base as for the job's other added
  // outputs) and returns its stream; a name that is an input or another
  // output of the job is a fatal open error, as for the outputs opened at
  // the start. The output writes the file and closes it (OutStream::close)
  // before it asks for the next; the stream is valid until then.
  virtual record::OutStream& open(std::string_view suffix) = 0;

 protected:
  ~OutputFiles() = default;
};

// How a job ended short of a fatal fault: what it warned of and whether it
// was refused.
struct JobEnd {
  // Every warning line of the job as standard error shows it (closing count
  // lines included), without line ends.
  std::span<const std::string> warnings;
  // The line that says why the job was refused; empty when it ran to the
  // end of the PRX file.
  std::string_view refusal;
  // What the last block says about which sites can be dropped, for the
  // outputs that show it; none for a job without blocks.
  const sites::Decision* decision = nullptr;
};

// One screened block as every output is handed it: the job's snapshot, the
// evidence of its pairs, and for the outputs that ask for them the groups of
// similar sites among its retained locations and the texts of its values,
// each made once for all.
struct Block {
  const job::Snapshot& snapshot;
  const sites::BlockEvidence& evidence;
  const sites::BlockGroups& groups;
  const ValueTexts& texts;
};

class AddedOutput {
 public:
  // Whether year() reads the block's groups, and its value texts; each is
  // made only when some output reads it.
  virtual bool shows_groups() const { return false; }
  // Whether year() reads, of the groups, the average-linkage tree of every
  // retained site (BlockGroups::tree), which takes a linkage of its own.
  virtual bool shows_tree() const { return shows_groups(); }
  virtual bool writes_values() const { return false; }
  // Whether end() reads the decision of the last block.
  virtual bool shows_decision() const { return false; }
  // The most memory the output holds at once for a job of these dimensions
  // (its buffers, what it keeps of the blocks until the end), counted in the
  // job's storage before anything is allocated; at least what it comes to,
  // never less.
  virtual std::int64_t memory_bytes(const matrices::Dimensions& dims) const {
    (void)dims;
    return 0;
  }
  // The facts stay valid, at the same address, until end() has returned.
  virtual void begin(const job::JobFacts& job) = 0;
  // What the block refers to is valid only during the call. Outputs of one
  // job may be handed the same block at the same time, each on a thread of
  // its own: year() reads the block and writes only the output's own state.
  virtual void year(const Block& block) = 0;
  // The job has ended: the output is complete once this returns. Called
  // also for a refused job, without begin().
  virtual void end(const JobEnd& end) = 0;
  virtual ~AddedOutput() = default;
};

}  // namespace outputs
