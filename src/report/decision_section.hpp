#pragma once
// The section the page opens with (after the title and the warnings): which
// sites can be dropped, on the evidence of the last block, the one that
// holds all the years. The drop order as a picture and step by step, the
// similar pairs with their intervals and years, the groups with their
// weakest evidence, and what a proposed network (--keep) loses; for a job
// that has none of these, why. Every element that names one site carries
// data-loc, every row that names a pair data-pair="I J", which the viewer
// shows when it is clicked.

#include <cstdint>
#include <span>
#include <string>

#include "report/kept_year.hpp"
#include "report/site_names.hpp"
#include "sites/block_evidence.hpp"
#include "sites/decision.hpp"
#include "sites/groups.hpp"
#include "sites/similar_pairs.hpp"

namespace report {

// What the section shows, each from the outputs' evidence of the job.
struct DecisionInputs {
  const sites::Decision* decision = nullptr;  // none for a job without blocks
  sites::EvidenceSettings settings;
  bool correlations = false;  // the values are correlations before any conversion to SEDs
  // The PRX file has been cumulative up to the last block; when not, the
  // first block that broke it.
  bool cumulative = true;
  std::int32_t not_cumulative_from = 0;
  const KeptYear* last = nullptr;  // the last block as the page keeps it
  std::span<const sites::SimilarPair> pairs;  // the last block's, strongest first
  std::int64_t pair_count = 0, retained_pair_count = 0;
  std::span<const sites::SiteGroup> groups;  // of two or more sites, in the last block
};

void append_decision(std::string& out, const DecisionInputs& in, const SiteNames& names);

// The rule of similar pairs in words, with its threshold, as the page
// states it: for correlations, or for SEDs as read (with or without the
// threshold).
std::string similar_rule(const sites::EvidenceSettings& settings, bool correlations);

}  // namespace report
