#pragma once
// For the report tests: the page of a made-up job kept in memory, pieces of
// it found by their tags, and outside programs (Python, the browser) run
// through the shell.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "outputs/pipeline.hpp"
#include "record/out_stream.hpp"
#include "report/report.hpp"
#include "synthetic_years.hpp"

namespace report_support {

inline constexpr const char* kPython = "/usr/bin/python3";
inline constexpr const char* kChromium = "/usr/bin/chromium";

// What a page is made of beyond the job's years: the job's facts as the
// driver would give them (its options, the full names beside it), the
// evidence settings of the command line and a proposed network.
struct PageSetting {
  std::optional<matrices::Options> options;  // else the synthetic job's
  std::vector<std::string> full_names;
  sites::EvidenceSettings evidence = {};
  std::optional<sites::KeepRequest> keep;
  // Where to leave what the writer holds once it has taken in every block,
  // and the most it says it holds for the job.
  std::int64_t* held = nullptr;
  std::int64_t* bound = nullptr;
};

// The page the writer makes of the job's years, ended with `end` (the
// job's warning lines), shown the years as the pipeline shows them (one
// evidence taken through every block) and the decision of the last block.
inline std::string page_of(const synthetic::Job& job, const outputs::JobEnd& end = {},
                           const PageSetting& setting = {}) {
  record::OutStream html(record::Role::Report, 4096);
  std::string text;
  html.capture(&text);
  report::Writer w(html);
  job::JobFacts facts = job.facts();
  if (setting.options) facts.options = *setting.options;
  facts.location_names = setting.full_names;
  w.begin(facts);
  outputs::BlockWork work(facts, setting.evidence);
  outputs::AddedOutput* const one[] = {&w};
  std::vector<job::Snapshot> shown;
  for (const synthetic::Year& y : job.years) {
    shown.push_back(y.view(job.sed));
    outputs::show_block(one, shown.back(), facts, work);
  }
  if (setting.held != nullptr) *setting.held = w.held_bytes();
  if (setting.bound != nullptr) *setting.bound = w.memory_bytes(facts.dims);
  std::optional<sites::Decision> decision;
  outputs::JobEnd ended = end;
  if (!shown.empty()) {
    decision = sites::decide(facts, shown.back(), work.evidence, setting.keep);
    ended.decision = &*decision;
  }
  w.end(ended);
  html.flush();
  return text;
}

// The page of a job refused before its first year: no facts, no years.
inline std::string refused_page(const outputs::JobEnd& end) {
  record::OutStream html(record::Role::Report, 4096);
  std::string text;
  html.capture(&text);
  report::Writer w(html);
  w.end(end);
  html.flush();
  return text;
}

inline std::size_t count(std::string_view text, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t p = text.find(needle); p != std::string_view::npos; p = text.find(needle, p + needle.size())) ++n;
  return n;
}

// Every stretch of the text from `open` to the next `close`, both included.
inline std::vector<std::string_view> elements(std::string_view text, std::string_view open, std::string_view close) {
  std::vector<std::string_view> out;
  for (std::size_t p = text.find(open); p != std::string_view::npos; p = text.find(open, p + 1)) {
    const std::size_t e = text.find(close, p);
    if (e == std::string_view::npos) break;
    out.push_back(text.substr(p, e + close.size() - p));
  }
  return out;
}

#ifdef _WIN32
// Why the clients of the report are not run: Python and the browser are the
// distribution's, reached through a POSIX shell.
inline constexpr const char* kNoClients = "no /usr/bin/python3 nor chromium on Windows";
#else
inline constexpr const char* kNoClients = nullptr;
#endif

// A shell command's exit status; -1 when it did not exit normally.
inline int shell(const std::string& command) {
#ifdef _WIN32
  (void)command;
  return -1;
#else
  const int st = std::system(command.c_str());
  return st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
#endif
}

inline bool python_has(std::string_view module) {
  return shell(std::string(kPython) + " -c 'import " + std::string(module) + "' >/dev/null 2>&1") == 0;
}

}  // namespace report_support
