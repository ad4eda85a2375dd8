#include "app/dialogue.hpp"

#include "record/text.hpp"
#include "app/console.hpp"

namespace app {

namespace {

using record::Layout;

const Layout PROMPT{"A, $"};
const Layout JOB_NAME_REQUEST{R"(" Enter job name (ie. name for files without extension")"};
const Layout ANSWER{"A"};

constexpr std::string_view kQuestion = " Do you wish default file names (Y or N)? - ";
constexpr std::array<std::string_view, 5> kNamePrompts = {
    " Enter name of input file  (*.PRX) - ", " Enter name of input file  (*.NAQ) - ",
    " Enter name of output file (*.ELM) - ", " Enter name of output file (*.EMA) - ",
    " Enter name of output file (*.MAE) - "};
constexpr std::array<std::string_view, 5> kExtensions = {".PRX", ".NAQ", ".ELM", ".EMA", ".MAE"};
using record::kFileNameLength;

std::string trimmed(std::string_view s) { return std::string(record::trim_blanks(s)); }

}  // namespace

FileNames default_names(std::string_view job_name) {
  std::string base(job_name.substr(0, std::min(job_name.size(), kFileNameLength)));
  base.resize(kFileNameLength, ' ');
  const std::size_t last = base.find_last_not_of(' ');
  const std::size_t used = last == std::string::npos ? 0 : last + 1;
  FileNames names;
  for (std::size_t f = 0; f < 5; ++f) {
    std::string n = base;
    // The extension is cut to the positions left after the job name.
    const std::string_view ext = kExtensions[f].substr(0, std::min(kExtensions[f].size(), kFileNameLength - used));
    n.replace(used, ext.size(), ext);
    names[f] = trimmed(n);
  }
  return names;
}

std::string base_of_job_name(std::string_view job_name) {
  return trimmed(job_name.substr(0, std::min(job_name.size(), kFileNameLength)));
}

std::string base_of_elm_name(std::string_view elm_name) {
  const std::size_t slash = elm_name.find_last_of('/');
  const std::size_t dot = elm_name.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string(elm_name);
  return std::string(elm_name.substr(0, dot));
}

namespace {

// The whole answer as typed when it was longer than a name keeps.
std::string cut_from(const record::InStream& con_in) {
  if (con_in.record_length() <= kFileNameLength) return {};
  std::string whole(con_in.record_text());
  if (con_in.record_length() > whole.size()) whole += "...";
  return whole;
}

}  // namespace

FileNames dialogue(app::Console& console, std::string* base, CutNames* cut) {
  record::OutStream& con = console.out;
  record::InStream& con_in = console.in;
  con.write(PROMPT, {kQuestion});
  char answer[1];
  con_in.read(ANSWER, {answer});
  if (answer[0] == 'Y' || answer[0] == 'y') {
    con.write(JOB_NAME_REQUEST);
    char job_name[kFileNameLength];
    con_in.read(ANSWER, {job_name});
    if (cut != nullptr) cut->job = cut_from(con_in);
    if (base != nullptr) *base = base_of_job_name(std::string_view(job_name, kFileNameLength));
    return default_names(std::string_view(job_name, kFileNameLength));
  }
  FileNames names;
  for (std::size_t f = 0; f < 5; ++f) {
    con.write(PROMPT, {kNamePrompts[f]});
    char name[kFileNameLength];
    con_in.read(ANSWER, {name});
    if (cut != nullptr) cut->files[f] = cut_from(con_in);
    names[f] = trimmed(std::string_view(name, kFileNameLength));
  }
  if (base != nullptr) *base = base_of_elm_name(names[2]);
  return names;
}

}  // namespace app
