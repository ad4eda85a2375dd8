#include "report/head.hpp"

#include <utility>

#include "record/text.hpp"
#include "report/html.hpp"
#include "report/option_words.hpp"
#include "report/page_assets.hpp"
#include "report/page_text.hpp"

namespace report {

void append_document_head(std::string& out, std::string_view title) {
  const std::string_view shown = record::trim_blanks(title);
  out += "<!DOCTYPE html>\n";
  open_tag(out, "html", {{"lang", "en"}});
  out += '\n';
  open_tag(out, "head");
  out += '\n';
  open_tag(out, "meta", {{"charset", "utf-8"}});
  out += '\n';
  // The hash admits an inline script only if its text matches the digest byte for byte, so
  // kPageScriptSha256 has to change whenever the script does. Images may come from data URIs
  // alone, which is how the heatmaps embed theirs, and inline styles cover both the style element
  // below and style attributes.
  std::string policy = "default-src 'none'; img-src data:; style-src 'unsafe-inline'; script-src 'sha256-";
  policy += assets::kPageScriptSha256;
  policy += "'; require-trusted-types-for 'script'";
  open_tag(out, "meta", {{"http-equiv", "Content-Security-Policy"}, {"content", policy}});
  out += '\n';
  // No browser asks a server for an icon.
  open_tag(out, "link", {{"rel", "icon"}, {"href", "data:,"}});
  out += '\n';
  element(out, "title", {}, shown.empty() ? "proxscreen report" : std::string(shown) + " — proxscreen report");
  out += '\n';
  open_tag(out, "style");
  out += '\n';
  // Added unescaped, because a browser reads the content of a style element as raw text and would
  // not undo entities.
  out += assets::kPageStyle;
  close_tag(out, "style");
  out += '\n';
  close_tag(out, "head");
  out += '\n';
}

void append_warnings_panel(std::string& out, std::span<const std::string> lines) {
  if (lines.empty()) return;
  open_tag(out, "section", {{"id", "warnings"}});
  element(out, "h2", {}, "Warnings");
  element(out, "p", {},
          "The job gave these warnings on standard error; the results below may rest on a mistake in the input.");
  open_tag(out, "ul");
  out += '\n';
  for (const std::string& line : lines) {
    open_tag(out, "li");
    element(out, "code", {}, line);
    close_tag(out, "li");
    out += '\n';
  }
  close_tag(out, "ul");
  close_tag(out, "section");
  out += '\n';
}

void append_page_title(std::string& out, const job::JobFacts& job) {
  const std::string_view title = record::trim_blanks(job.title);
  element(out, "h1", {}, title.empty() ? "(untitled job)" : title);
  out += '\n';
}

void append_page_heading(std::string& out, const job::JobFacts& job, std::span<const KeptYear> years) {
  element(out, "h2", {}, "The job");
  out += '\n';

  const matrices::Options& options = job.options;
  const OptionWords words = option_words(options);
  open_tag(out, "p");
  append_escaped(out, words.averages);
  out += "; ";
  append_escaped(out, words.transform);
  out += "; measure: ";
  append_escaped(out, words.measure);
  if (options.to_sed()) {
    out += " (d = P";
    element(out, "sub", {}, "ii");
    out += " + P";
    element(out, "sub", {}, "jj");
    out += " − 2 P";
    element(out, "sub", {}, "ij");
    out += ')';
  }
  out += '.';
  close_tag(out, "p");
  out += '\n';

  const std::pair<const char*, char> read[] = {
      {"WEIGHT", options.weight}, {"PRXTYP", options.prxtyp}, {"SEDTYP", options.sedtyp}, {"CORTYP", options.cortyp}};
  open_tag(out, "p", {{"class", "note"}});
  out += "Option letters as read:";
  for (const auto& [label, letter] : read) {
    out += label == read[0].first ? " " : ", ";
    out += label;
    out += ' ';
    element(out, "code", {}, letter == ' ' ? std::string_view("(blank)") : std::string_view(&letter, 1));
  }
  out += '.';
  close_tag(out, "p");
  out += '\n';

  const matrices::Dimensions& dims = job.dims;
  std::string line;
  append_int(line, dims.maxy);
  line += " years, ";
  append_int(line, dims.maxl);
  line += " locations, ";
  append_int(line, dims.maxg);
  line += " genotypes; sequential analysis from year ";
  append_int(line, dims.iys);
  line += " to ";
  append_int(line, dims.iyf);
  line += "; ";
  append_int(line, static_cast<long long>(years.size()));
  line += years.size() == 1 ? " year block screened." : " year blocks screened.";
  element(out, "p", {}, line);
  out += '\n';

  open_tag(out, "table", {{"class", "years"}});
  table_head(out, {{"Year", true}, {"Name", false}, {"Retained", true}, {"Eliminated", true}, {"No comparisons", true}});
  for (const KeptYear& y : years) {
    open_tag(out, "tr");
    number_cell(out, y.index);
    open_tag(out, "td");
    element(out, "a", {{"href", "#year-" + std::to_string(y.block)}}, y.title());
    close_tag(out, "td");
    for (const long long v : {static_cast<long long>(y.retained.size()), static_cast<long long>(y.eliminated),
                              static_cast<long long>(y.no_comparisons)})
      number_cell(out, v);
    end_row(out);
  }
  close_table(out);
}

}  // namespace report
