// Writes a synthetic job, <out>.PRX and <out>.NAQ, for the benchmarks.
//
//   generate [--maxl N] [--years N] [--genotypes N] [--seed N]
//            [--mode none|few|half] --out PATH_WITHOUT_EXTENSION
//
// Defaults: 681 locations (the most the present workspace takes), 10 years,
// 300 genotypes, seed 1, mode few. A job the present workspace does not hold
// (with 681 locations its 1500 names leave room for 137 - years genotypes)
// runs with proxscreen --workspace auto; generate says so.
//
// Modes (see job_model.hpp for how the counts are built):
//   none  every location compares with every other in every year block:
//         nothing is eliminated;
//   few   2 to 5 newcomers join each year and are eliminated in that year's
//         block; locations that join later have no comparisons before;
//   half  half of the locations (satellites of the first year) are
//         eliminated one by one in every year block.
//
// For each year block it prints the number of locations with comparisons
// and the number the screening should eliminate, to be checked against the
// ELM listing.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "job_model.hpp"

namespace {

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "generate: %s\n"
               "usage: generate [--maxl N] [--years N] [--genotypes N] [--seed N] "
               "[--mode none|few|half] --out PATH_WITHOUT_EXTENSION\n",
               why);
  std::exit(2);
}

bool write_file(const std::string& path, const std::string& text, const char* mode) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  bench::JobShape shape;
  std::string out;
  std::int32_t genotypes = -1;
  for (int a = 1; a < argc; ++a) {
    const std::string opt = argv[a];
    if (a + 1 >= argc) usage(("missing value after " + opt).c_str());
    const std::string val = argv[++a];
    char* end = nullptr;
    const long long n = std::strtoll(val.c_str(), &end, 10);
    const bool numeric = !val.empty() && *end == '\0';
    if (opt == "--out") {
      out = val;
    } else if (opt == "--mode") {
      if (!bench::parse_elimination(val, shape.mode)) usage("mode is none, few or half");
    } else if (!numeric || n < 0 || n > 100000) {
      usage(("bad value for " + opt).c_str());
    } else if (opt == "--maxl") {
      // The model keeps four triangles in memory, counted in 32 bits.
      if (n > 20000) usage("at most 20000 locations");
      shape.maxl = static_cast<std::int32_t>(n);
    } else if (opt == "--years") {
      shape.years = static_cast<std::int32_t>(n);
    } else if (opt == "--genotypes") {
      genotypes = static_cast<std::int32_t>(n);
    } else if (opt == "--seed") {
      shape.seed = static_cast<std::uint64_t>(n);
    } else {
      usage(("unknown option " + opt).c_str());
    }
  }
  if (out.empty()) usage("--out is required");
  if (shape.years < 1) usage("at least one year");
  shape.genotypes = genotypes < 0 ? 300 : genotypes;
  if (!bench::fits_present_workspace(shape))
    std::fprintf(stderr, "generate: note: %d locations, %d years and %d genotypes exceed the present workspace; "
                 "run proxscreen with --workspace auto\n", shape.maxl, shape.years, shape.genotypes);

  bench::JobModel model(shape);
  if (!write_file(out + ".NAQ", model.naq_text(), "wb") || !write_file(out + ".PRX", model.prx_head(), "wb")) {
    std::fprintf(stderr, "generate: cannot write %s.NAQ / %s.PRX: %s\n", out.c_str(), out.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("%s.PRX: MAXL %d, %d years, MAXG %d, mode %s, seed %llu\n", out.c_str(), shape.maxl, shape.years,
              shape.genotypes, bench::elimination_name(shape.mode), static_cast<unsigned long long>(shape.seed));
  std::string block;
  for (int t = 1; t <= shape.years; ++t) {
    model.next_year();
    block.clear();
    model.append_block(block);
    if (!write_file(out + ".PRX", block, "ab")) {
      std::fprintf(stderr, "generate: cannot write %s.PRX: %s\n", out.c_str(), std::strerror(errno));
      return 1;
    }
    std::printf("year %d: %d locations with comparisons, %d to be eliminated\n", t, model.expected_with_comparisons(),
                model.expected_eliminated());
  }
  return 0;
}
