#include "report/viewer_data.hpp"

#include <cmath>

#include "record/text.hpp"
#include "report/colours.hpp"
#include "report/heatmap_scale.hpp"
#include "report/html.hpp"
#include "report/page_assets.hpp"
#include "report/png.hpp"
#include "report/site_sections.hpp"
#include "report/page_text.hpp"

namespace report {

namespace {

// Base64 lines of the cells, as mail would wrap them.
constexpr std::size_t kBase64Line = 76;

// JSON has no NaN or infinity: null stands for a number there is not.
void append_number(std::string& out, double v) {
  if (std::isfinite(v))
    append_shortest(out, v);
  else
    out += "null";
}

template <typename T, typename Each>
void append_array(std::string& out, std::span<const T> items, Each each) {
  // The comma goes before each item but the first, so an empty span gives [] and no comma trails,
  // which JSON forbids.
  out += '[';
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) out += ',';
    each(items[k]);
  }
  out += ']';
}

void append_ints(std::string& out, std::span<const std::int32_t> values) {
  append_array(out, values, [&out](std::int32_t v) { append_int(out, v); });
}

// ,"name": and the whole number.
void append_field(std::string& out, std::string_view name, long long value) {
  // Opens with a comma, so it cannot write the first field of an object; "block" and "loc" are
  // written out for that reason. The name is not escaped and must be plain.
  out += ",\"";
  out += name;
  out += "\":";
  append_int(out, value);
}

void append_colour(std::string& out, Rgb c) {
  out += '"';
  append_hex(out, c);
  out += '"';
}

void append_year(std::string& out, const KeptYear& y, const SiteNames& names) {
  out += "{\"block\":";
  append_int(out, y.block);
  append_field(out, "index", y.index);
  out += ",\"name\":";
  append_json_string(out, y.name);
  out += ",\"status\":";
  append_array(out, std::span<const std::int8_t>(y.status), [&out](std::int8_t s) { append_int(out, s); });
  out += ",\"retained\":";
  append_ints(out, y.retained);
  out += ",\"leaves\":";
  append_ints(out, y.tree.leaves);
  out += ",\"merges\":";
  append_array(out, std::span<const sites::Merge>(y.tree.merges), [&out](const sites::Merge& m) {
    out += '[';
    append_int(out, m.a);
    out += ',';
    append_int(out, m.b);
    out += ',';
    // Six digits draw the dendrogram to far better than a pixel.
    if (std::isfinite(m.height))
      append_general(out, m.height, 6);
    else
      out += "null";
    out += ',';
    append_int(out, m.size);
    out += ']';
  });
  out += ",\"uncompared\":";
  append_ints(out, y.uncompared);
  out += ",\"widths\":";
  append_ints(out, y.cells.widths);
  out += ",\"max\":";
  append_number(out, y.cells.max);
  out += ",\"eliminations\":";
  append_array(out, std::span<const EliminationRow>(y.eliminations), [&out, &names](const EliminationRow& e) {
    out += "{\"loc\":";
    append_int(out, e.location);
    append_field(out, "order", e.order);
    if (e.counts_known) {
      append_field(out, "g", e.g_com);
      append_field(out, "l", e.l_com);
      append_field(out, "y", e.y_com);
    } else {
      out += ",\"g\":null,\"l\":null,\"y\":null";  // wrapped beyond 32 bits
    }
    append_field(out, "empty_cells", e.empty_cells);
    out += ",\"reason\":";
    append_json_string(out, reason_text(e, names));
    out += '}';
  });
  out += ",\"groups\":";
  append_array(out, std::span<const std::vector<std::int32_t>>(y.groups),
               [&out](const std::vector<std::int32_t>& g) { append_ints(out, g); });
  out += ",\"threshold\":";
  append_number(out, y.threshold);
  out += '}';
}

}  // namespace

void append_viewer_json(std::string& out, std::string_view title, bool sed, const SiteNames& names,
                        std::span<const KeptYear> years, std::span<const std::string> warnings) {
  open_tag(out, "script", {{"type", "application/json"}, {"id", "ps-data"}});
  out += "{\"format\":1,\"title\":";
  append_json_string(out, record::trim_blanks(title));
  out += ",\"measure\":";
  out += sed ? "\"sed\"" : "\"r\"";
  out += ",\"locations\":[";
  for (std::int32_t loc = 1; loc <= names.size(); ++loc) {
    if (loc > 1) out += ',';
    append_json_string(out, names.trimmed(loc));
  }
  out += "],\n\"palette\":{\"scale\":\"";
  out += value_stops(sed);
  out += "\",\"counts\":\"";
  out += count_stops();
  out += "\",\"empty\":";
  append_colour(out, kMissing);
  out += ",\"diagonal\":";
  append_colour(out, kOwnValue);
  out += ",\"outside\":";
  append_colour(out, kOutside);
  out += ",\"highlight\":";
  append_colour(out, kHighlight);
  out += "},\n\"years\":[";
  for (std::size_t k = 0; k < years.size(); ++k) {
    if (k > 0) out += ",\n";
    append_year(out, years[k], names);
  }
  out += "],\n\"warnings\":";
  append_array(out, warnings, [&out](const std::string& w) { append_json_string(out, w); });
  out += '}';
  close_tag(out, "script");
  out += '\n';
}

void append_viewer_cells(std::string& out, const KeptYear& year) {
  open_tag(out, "script", {{"type", "application/octet-stream"}, {"id", "ps-cells-" + std::to_string(year.block)},
                           {"data-encoding", "deflate"}});
  out += '\n';
  // Base64 has no < among its characters, so the cells cannot end the element early.
  append_base64(out, year.cells.zlib, kBase64Line);
  close_tag(out, "script");
  out += '\n';
}

void append_viewer_script(std::string& out) {
  open_tag(out, "script");
  // Appended as it stands, since references are not decoded inside a script element; the text must
  // therefore hold no closing script tag.
  out += assets::kPageScript;
  close_tag(out, "script");
  out += '\n';
}

}  // namespace report
