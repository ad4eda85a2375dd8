#pragma once
// The drop order as a picture: the coverage and the smallest cover of the
// sites kept against their number, from all the retained sites of the last
// block (coverage 1) down to one, with the step at which the first dropped
// site is no longer similar to a kept site marked. An SVG that reads
// without script and in print; each step a point with its hover title and
// its numbers in data attributes (data-step, data-kept, data-coverage,
// data-smallest, data-loc of the site dropped).

#include <cstdint>
#include <span>
#include <string>

#include "report/site_names.hpp"
#include "sites/drop_order.hpp"

namespace report {

// The first step whose dropped site is not similar to its nearest kept
// site, 0 when every step's is.
std::int32_t first_not_similar(std::span<const sites::CoverRow> order);

// The picture of the drop order of `retained` sites (order.size() + 1 of
// them).
void append_drop_order_picture(std::string& out, std::span<const sites::CoverRow> order, std::int32_t retained,
                               const SiteNames& names);

}  // namespace report
