// Free-form and text reads of arbitrary bytes. Every read ends with its
// values or with a RecordError that names the file and the record; nothing
// else may happen. The same bytes read through a small buffer, one just wide
// enough for the longest value, give the same values, records and faults as
// through the full buffer; through a tiny buffer they may only be refused.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/message_check.hpp"
#include "record/in_stream.hpp"

namespace {

using record::InStream;
using record::Layout;
using record::RecordError;
using record::Role;

const Layout TEXT_A{"A"};
const Layout OPTIONS{"4(5X, A1)"};
const Layout NAME_A8{"A8"};
const Layout SHORT_LONG{"A3, T2, A60"};

FILE* report = stderr;

[[noreturn]] void finding(const char* what, const std::string& detail) {
  std::fprintf(report, "free_form_fuzz: %s\n%s\n", what, detail.c_str());
  std::fflush(report);
  std::abort();
}

// What a sequence of reads saw, value by value, as text.
struct Trace {
  std::string log;
  bool too_long = false;  // a value did not fit in the buffer
};

void put(Trace& t, const char* what, std::int64_t v) {
  t.log += what;
  t.log += std::to_string(v);
  t.log += ' ';
}

void put_real(Trace& t, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  put(t, "r", static_cast<std::int64_t>(bits));
}

Trace run(std::string_view text, std::size_t buffer, std::uint8_t program) {
  Trace t;
  InStream in(Role::PRX, buffer);
  in.attach_text(text, "fuzz.dat");
  std::int64_t last_record = 0;
  try {
    for (int step = 0; step < 48; ++step) {
      const unsigned op = (program + step * 5u) % 9u;
      std::int32_t i1 = -7, ints[3] = {-7, -7, -7};
      double r1 = -7, reals[3] = {-7, -7, -7};
      char text50[50], letters[4][1], name[8];
      switch (op) {
        case 0:
          if (!in.read_free({i1}, true)) {
            put(t, "end", in.record());
            return t;
          }
          put(t, "i", i1);
          break;
        case 1:
          in.read_free({i1, std::span<std::int32_t>(ints)});
          put(t, "i", i1);
          for (auto v : ints) put(t, "i", v);
          break;
        case 2:
          in.read_free({std::span<double>(reals)});
          for (auto v : reals) put_real(t, v);
          break;
        case 3:  // mixed kinds: a repeat count may run from one into the next
          in.read_free({i1, r1, std::span<std::int32_t>(ints).first(2), std::span<double>(reals).first(2)});
          put(t, "i", i1);
          put_real(t, r1);
          put(t, "i", ints[0]);
          put(t, "i", ints[1]);
          put_real(t, reals[0]);
          put_real(t, reals[1]);
          break;
        case 4:
          in.read(TEXT_A, {text50});
          t.log.append(text50, sizeof text50);
          break;
        case 5:
          in.read(OPTIONS, {letters[0], letters[1], letters[2], letters[3]});
          for (auto& l : letters) t.log += l[0];
          break;
        case 6:
          in.read(NAME_A8, {name});
          t.log.append(name, sizeof name);
          break;
        case 7:
          if (!in.read_free({r1}, true)) {
            put(t, "end", in.record());
            return t;
          }
          put_real(t, r1);
          break;
        default:
          in.read(SHORT_LONG, {std::span<char>(name, 3), std::span<char>(text50)});
          t.log.append(name, 3);
          t.log.append(text50, sizeof text50);
          break;
      }
      if (in.record() < last_record) finding("record number went back", t.log);
      last_record = in.record();
      put(t, "@", in.record());
    }
  } catch (const RecordError& e) {
    const std::string m = e.what();
    const std::string wrong = fuzzcheck::check(e, text, "fuzz.dat", "PRX file");
    if (!wrong.empty()) finding(wrong.c_str(), m);
    t.too_long = m.find("value too long") != std::string::npos;
    put(t, "fault", static_cast<int>(e.fault()));
    put(t, "record", e.record());
  }
  return t;
}

bool separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Findings are reported on a copy of standard error, which the fuzzer may
  // close for the target.
  if (FILE* f = fdopen(dup(2), "w")) report = f;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t program = data[0];
  const std::uint8_t spare = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::size_t longest = 0, run_len = 0;
  for (char c : text) {
    run_len = separator(c) ? 0 : run_len + 1;
    if (run_len > longest) longest = run_len;
  }
  const Trace full = run(text, 1 << 16, program);
  const Trace fitted = run(text, longest + 3 + spare % 16, program);
  if (full.log != fitted.log) finding("a small buffer reads differently", "full:   " + full.log + "\nfitted: " + fitted.log);
  run(text, 2 + spare % 8, program);
  return 0;
}
