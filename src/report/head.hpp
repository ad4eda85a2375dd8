#pragma once
// The top of the page: the document's head, which lets no script run but
// the page's own (its hash in the Content-Security-Policy) and fetches
// nothing; then the warnings panel and the heading of the body: the title,
// and after the decision the options in words, the dimensions and a line a
// year.

#include <span>
#include <string>
#include <string_view>

#include "job/facts.hpp"
#include "report/kept_year.hpp"

namespace report {

// <!DOCTYPE html> to </head>, with the page's styles; `title` as read.
void append_document_head(std::string& out, std::string_view title);

// The job's warning lines as standard error showed them, when it warned;
// nothing otherwise. The page opens with them.
void append_warnings_panel(std::string& out, std::span<const std::string> lines);

// The job's title as the page's heading.
void append_page_title(std::string& out, const job::JobFacts& job);

// The options, the dimensions and the table of the year blocks.
void append_page_heading(std::string& out, const job::JobFacts& job, std::span<const KeptYear> years);

}  // namespace report
