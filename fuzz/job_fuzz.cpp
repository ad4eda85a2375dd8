// The whole job, in process, on one arbitrary input file and one valid one:
// job_prx_fuzz takes the PRX file from the fuzzer and a NAQ file made to fit
// its header; job_naq_fuzz takes the NAQ file from the fuzzer and a fixed PRX
// file; job_sized_fuzz is job_prx_fuzz with the workspace sized to the job
// (--workspace auto) within a memory limit of 16 MiB, so that any header
// reaches the memory test and the allocation. The inputs are read through real descriptors, the outputs and the
// console are kept in memory. A run either ends normally or with a
// RecordError that names the fuzzed file and a record of it; the outputs hold
// whole records only. Anything else is a finding.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "fuzz/message_check.hpp"
#include "app/job.hpp"
#include "app/console.hpp"
#include "job/streams.hpp"

#ifndef FUZZ_NAQ
#define FUZZ_NAQ 0
#endif
#ifndef FUZZ_SIZED
#define FUZZ_SIZED 0
#endif

namespace {

// Two year blocks of two locations and one genotype.
[[maybe_unused]] const char* const kPrx =
    "2 2 1 1 2\n"
    "     W     C     C     N\n"
    "1\n1.0\n0.5 2.0\n4 4\n4 4 4\n2 2\n2 2 2\n1 1\n1 1 1\n"
    "2\n3.0\n0.25 1.5\n6 6\n6 6 6\n3 3\n3 3 3\n1 1\n1 1 1\n";
const char* const kNaq = "Fault test job\n2 2 1\nY1\nY2\nL1\nL2\nG1\n";

FILE* report = stderr;

[[noreturn]] void finding(const char* what, const std::string& detail) {
  std::fprintf(report, "job_fuzz: %s\n%s\n", what, detail.c_str());
  std::fflush(report);
  std::abort();
}

// A descriptor holding `text`, read from its start.
int memory_file(std::string_view text) {
  const int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd < 0) finding("memfd_create failed", "");
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) finding("memfd write failed", "");
    done += static_cast<std::size_t>(n);
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// A NAQ file whose counts are the first three values of the PRX header, when
// they are plain small numbers; the fixed one otherwise.
[[maybe_unused]] std::string naq_for(std::string_view prx) {
  long counts[3];
  std::size_t p = 0;
  for (long& c : counts) {
    while (p < prx.size() && (prx[p] == ' ' || prx[p] == '\t' || prx[p] == ',')) ++p;
    if (p == prx.size() || prx[p] < '0' || prx[p] > '9') return kNaq;
    c = 0;
    while (p < prx.size() && prx[p] >= '0' && prx[p] <= '9' && c <= 1500) c = c * 10 + (prx[p++] - '0');
    if (c > 1500) return kNaq;
  }
  std::string naq = "Fitted job\n" + std::to_string(counts[0]) + " " + std::to_string(counts[1]) + " " +
                    std::to_string(counts[2]) + "\n";
  const char kinds[3] = {'Y', 'L', 'G'};
  for (int k = 0; k < 3; ++k)
    for (long n = 1; n <= counts[k]; ++n) naq += kinds[k] + std::to_string(n) + "\n";
  return naq;
}

// Whole records: nothing, or records each ended by CR LF and none longer
// than the longest record the program writes.
void check_records(const std::string& out, const char* role) {
  if (out.empty()) return;
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)
    finding("output ends inside a record", role);
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find("\r\n", start);
    if (end - start > 179) finding("record longer than 179 characters", std::string(role) + ": " + out.substr(start, end - start));
    start = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (FILE* f = fdopen(dup(2), "w")) report = f;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view fuzzed(reinterpret_cast<const char*>(data), size);
#if FUZZ_NAQ
  const std::string prx = kPrx, naq(fuzzed);
  const char* const fuzzed_name = "fuzz.NAQ";
  const char* const fuzzed_role = "NAQ file";
#else
  const std::string prx(fuzzed), naq = naq_for(fuzzed);
  const char* const fuzzed_name = "fuzz.PRX";
  const char* const fuzzed_role = "PRX file";
#endif
  // A fresh job and console for every input, as the program runs one job;
  // the sinks outlive both.
  std::string elm, ema, mae, con;
  app::Console console;
  // The warnings are kept in memory and checked line by line.
  char* warned = nullptr;
  std::size_t warned_size = 0;
  FILE* warnings = open_memstream(&warned, &warned_size);
  if (warnings == nullptr) finding("open_memstream failed", "");
  std::optional<app::Job> job;
  job.emplace(console, std::vector<outputs::AddedOutput*>{}, warnings);
  job::JobStreams& files = job->files();
  files.prx.attach(memory_file(prx), "fuzz.PRX", true);
  files.naq.attach(memory_file(naq), "fuzz.NAQ", true);
  files.elm.capture(&elm);
  files.ema.capture(&ema);
  files.mae.capture(&mae);
  console.out.capture(&con);
  job::WorkspaceSetting setting;
#if FUZZ_SIZED
  setting.sized_to_job = true;
  setting.memory_limit = std::int64_t{16} << 20;
#endif
  try {
    job->run_attached(setting);
    console.out.close();
  } catch (const record::RecordError& e) {
    console.out.close_quietly();
    const std::string wrong = fuzzcheck::check(e, fuzzed, fuzzed_name, fuzzed_role);
    if (!wrong.empty()) finding(wrong.c_str(), e.what());
  }
  job.reset();
  std::fclose(warnings);
  const std::string_view lines(warned, warned_size);
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t lf = lines.find('\n', start);
    if (lf == std::string_view::npos) finding("warning without its line end", std::string(lines.substr(start)));
    const std::string_view line = lines.substr(start, lf - start);
    // The fitted or fixed file of the pair is valid and warns about nothing.
    const std::string wrong = fuzzcheck::check_warning(line, fuzzed, fuzzed_name);
    if (!wrong.empty()) finding(wrong.c_str(), std::string(line));
    start = lf + 1;
  }
  std::free(warned);
  // Any other exception escapes to the fuzzer, which reports it.
  check_records(elm, "ELM");
  check_records(ema, "EMA");
  check_records(mae, "MAE");
  check_records(con, "console");
  return 0;
}
