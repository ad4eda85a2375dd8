#pragma once
// What the viewer reads, at the end of the page's body (the contract at the
// top of src/report/page/opening.js): one JSON element with the names, the palette
// and each year block's statuses, leaf order, merges and eliminations; one
// element a year block with its cells, a base64 zlib stream; then the
// page's script, verbatim.

#include <span>
#include <string>
#include <string_view>

#include "report/kept_year.hpp"
#include "report/site_names.hpp"

namespace report {

// <script type="application/json" id="ps-data">...</script>
void append_viewer_json(std::string& out, std::string_view title, bool sed, const SiteNames& names,
                        std::span<const KeptYear> years, std::span<const std::string> warnings);

// <script type="application/octet-stream" id="ps-cells-B" ...>...</script>
void append_viewer_cells(std::string& out, const KeptYear& year);

// <script>the page's script, joined from src/report/page/</script>
void append_viewer_script(std::string& out);

}  // namespace report
