#include "app/preview.hpp"

#include <cstdint>

#include "app/files.hpp"
#include "job/input_heads.hpp"
#include "record/in_stream.hpp"
#include "record/numbers.hpp"
#include "record/record_error.hpp"
#include "record/text.hpp"
#include "report/option_words.hpp"
#include "report/page_text.hpp"

namespace app {

namespace {

void append_ints(std::string& out, std::initializer_list<std::int32_t> values) {
  out += '[';
  for (const std::int32_t v : values) {
    if (out.back() != '[') out += ',';
    char text[record::kMaxNumberText];
    out.append(text, record::write_int(text, v));
  }
  out += ']';
}

}  // namespace

std::string preview_json(const std::string& prx_name, const std::string& naq_name) {
  std::string out;
  try {
    record::InStream prx(record::Role::PRX), naq(record::Role::NAQ);
    prx.attach(open_input(record::Role::PRX, prx_name), prx_name, true);
    naq.attach(open_input(record::Role::NAQ, naq_name), naq_name, true);
    std::int32_t maxy = 0, maxl = 0, maxg = 0, iys = 0, iyf = 0;
    prx.read_free({maxy, maxl, maxg, iys, iyf});
    char weight[1], prxtyp[1], sedtyp[1], cortyp[1];
    prx.read(job::OPTION_RECORD, {weight, prxtyp, sedtyp, cortyp});
    char title[record::kTitleLength] = {};
    naq.read(job::TITLE_RECORD, {title});
    std::int32_t counts[3] = {0, 0, 0};
    naq.read_free({counts[0], counts[1], counts[2]});

    const matrices::Options options{weight[0], prxtyp[0], sedtyp[0], cortyp[0]};
    const report::OptionWords words = report::option_words(options);
    out = "{\"title\":";
    report::append_json_string(out, record::trim_blanks(std::string_view(title, sizeof title)));
    out += ",\"letters\":";
    report::append_json_string(out, std::string{options.weight, ' ', options.prxtyp, ' ', options.sedtyp, ' ', options.cortyp});
    out += ",\"options\":[";
    report::append_json_string(out, words.averages);
    out += ',';
    report::append_json_string(out, words.transform);
    out += ',';
    report::append_json_string(out, words.measure);
    out += "],\"prx\":";
    append_ints(out, {maxy, maxl, maxg});
    out += ",\"naq\":";
    append_ints(out, {counts[0], counts[1], counts[2]});
    out += ",\"sequence\":";
    append_ints(out, {iys, iyf});
    out += '}';
  } catch (const record::RecordError& e) {
    out = "{\"error\":";
    report::append_json_string(out, e.what());
    out += '}';
  }
  return out;
}

}  // namespace app
