#include "sites/decision.hpp"

#include "sites/cells.hpp"
#include "record/text.hpp"
#include "sites/keep_list.hpp"

namespace sites {

Decision decide(const job::JobFacts& job, const job::Snapshot& last, const BlockEvidence& evidence,
                const std::optional<KeepRequest>& keep) {
  Decision d;
  d.block = last.block;
  retained_locations(last, d.retained);
  if (!evidence.correlations()) {
    d.no_order = "the values are SEDs as read, which have no r: the drop order and the coverage of a network "
                 "need correlations";
  } else {
    d.order = drop_order(evidence.cells(), d.retained, last.g_com, evidence.settings().similar_r);
  }
  if (!keep) return d;
  const std::vector<std::string_view> lines(keep->lines.begin(), keep->lines.end());
  KeepList list = resolve_keep_list(lines, job.locations, d.retained, job.location_names);
  if (!list.ok()) {
    std::string where = "proxscreen: " + record::escape_controls(keep->file);
    if (list.line > 0) where += ":" + std::to_string(list.line);
    throw KeepListError(where + ": no retained location of the last block (block " + std::to_string(d.block) +
                        "): " + list.error);
  }
  d.kept = std::move(list.locations);
  if (evidence.correlations())
    d.keep = keep_rows(evidence.cells(), d.retained, *d.kept, evidence.settings().similar_r);
  return d;
}

}  // namespace sites
