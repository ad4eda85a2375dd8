#pragma once
// Why the empty-cell screening took a location: one sentence in plain words
// for each elimination, true of its case and checkable against the rule and
// the tables, and the rule itself in words.

#include <span>
#include <string>
#include <string_view>

#include "record/values.hpp"
#include "job/snapshot.hpp"

namespace sites {

// Appends to `out` the reason of elimination `e`, e.g. "fewest year
// comparisons (1) among the candidates, fewer than the 4 other locations
// then retained". When the location taken does not have the fewest year
// comparisons among the candidates, the sentence names the first one that
// has and the location it was passed over for. Names are the name table's
// (by location number - 1), without trailing blanks, as valid UTF-8; a
// blank name is "location N".
void append_reason(std::string& out, const screening::Elimination& e, std::span<const record::Name> names);
// The same with the locations' full names (by location number - 1).
void append_reason(std::string& out, const screening::Elimination& e, std::span<const std::string_view> names);

// The rule of the screening in plain words, one sentence a step, in order:
// which locations are candidates, which is taken and why, when it stops.
std::span<const std::string_view> elimination_rule();

// What each status means, one sentence each: retained, eliminated,
// no_comparisons.
std::span<const std::string_view> status_meanings();

}  // namespace sites
