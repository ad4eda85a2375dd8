// Writes the HTML report of made-up screened years (no job run): for the
// figures of the report's size and time, and a page to open in a browser.
//
//   report_driver [--maxl N] [--years N] [--sed] [--seed N] --out FILE.html

#include <fcntl.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "record/out_stream.hpp"
#include "report/report.hpp"
#include "synthetic_years.hpp"

int main(int argc, char** argv) {
  int maxl = 681, years = 10;
  unsigned seed = 1;
  bool sed = false;
  std::string out;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--maxl" && k + 1 < argc) maxl = std::atoi(argv[++k]);
    else if (a == "--years" && k + 1 < argc) years = std::atoi(argv[++k]);
    else if (a == "--seed" && k + 1 < argc) seed = static_cast<unsigned>(std::atoi(argv[++k]));
    else if (a == "--sed") sed = true;
    else if (a == "--out" && k + 1 < argc) out = argv[++k];
    else {
      std::fprintf(stderr, "usage: report_driver [--maxl N] [--years N] [--sed] [--seed N] --out FILE.html\n");
      return 2;
    }
  }
  if (out.empty() || maxl < 1 || years < 1) {
    std::fprintf(stderr, "report_driver: --out is required, --maxl and --years at least 1\n");
    return 2;
  }
  const synthetic::Job job = synthetic::make_job(maxl, years, sed, seed);
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(out.c_str());
    return 1;
  }
  record::OutStream html(record::Role::Report, 256 * 1024);
  html.attach(fd, out, true);

  // Timed as the job would pay for it: every year taken in, then the page.
  const auto t0 = std::chrono::steady_clock::now();
  const std::clock_t c0 = std::clock();
  report::Writer writer(html);
  const job::JobFacts facts = job.facts();
  writer.begin(facts);
  for (const synthetic::Year& y : job.years) synthetic::show(writer, y.view(job.sed), facts);
  writer.end({});
  html.close();
  const auto t1 = std::chrono::steady_clock::now();
  const std::clock_t c1 = std::clock();

  std::FILE* f = std::fopen(out.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  std::printf("%d locations, %d years: %ld bytes, written in %.1f ms (CPU %.1f ms)\n", maxl, years, size,
              std::chrono::duration<double, std::milli>(t1 - t0).count(), 1000.0 * double(c1 - c0) / CLOCKS_PER_SEC);
  return 0;
}
