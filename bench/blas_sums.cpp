// What OpenBLAS would buy prepare: one generated year's sums of products
// over the common genotypes (1000 trials, 200 genotypes, a third of the
// means missing) by OpenBLAS's dgemm, beside prepare's own comparisons of
// the same year (its sums, and each pair's r and z on top). Measured only:
// the bytes of a prepared job never depend on a library's order of sums.
//
//   blas_sums [TRIALS GENOTYPES]

#include <cblas.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "prepare/correlations.hpp"
#include "prepare/tasks.hpp"

extern "C" void openblas_set_num_threads(int);

namespace {

prepare::YearMeans random_year(std::size_t trials, std::size_t genotypes) {
  std::mt19937_64 rng(1);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  prepare::YearMeans y;
  y.trials = trials;
  y.genotypes = genotypes;
  y.words = (genotypes + 63) / 64;
  y.location.resize(trials);
  y.counts.assign(trials, 0);
  y.means.assign(trials * genotypes, 0.0);
  y.present.assign(trials * y.words, 0);
  std::vector<double> effect(genotypes);
  for (double& e : effect) e = 2 * normal(rng);
  for (std::size_t t = 0; t < trials; ++t) {
    y.location[t] = static_cast<std::uint32_t>(t);
    const double level = 50 + 10 * normal(rng);
    for (std::size_t g = 0; g < genotypes; ++g) {
      if (uniform(rng) < 1.0 / 3) continue;
      y.means[t * genotypes + g] = level + effect[g] + normal(rng);
      y.present[t * y.words + g / 64] |= std::uint64_t{1} << (g % 64);
      ++y.counts[t];
    }
  }
  return y;
}

template <class F>
double best_ms(F&& f) {
  double best = 1e300;
  for (int run = 0; run < 7; ++run) {
    const auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t trials = argc > 2 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  const std::size_t genotypes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200;
  const prepare::YearMeans year = random_year(trials, genotypes);
  const unsigned threads = prepare::default_threads();

  auto compare = [&](unsigned n) {
    prepare::ProximitySums sums(trials, prepare::SumsRule{true, 0.5});
    prepare::YearComparer comparer(prepare::ComparisonRule{5}, n);
    comparer.compare(year, sums);
  };
  // The same sums as products of whole matrices: values (0 where a mean
  // is missing), their squares, and the 0/1 presence, genotypes x trials.
  std::vector<double> x(genotypes * trials, 0.0), x2(x.size(), 0.0), m(x.size(), 0.0), out(trials * trials);
  for (std::size_t t = 0; t < trials; ++t) {
    for (std::size_t g = 0; g < genotypes; ++g) {
      if (!year.has(t, g)) continue;
      const double v = year.row(t)[g] - 50;
      x[g * trials + t] = v;
      x2[g * trials + t] = v * v;
      m[g * trials + t] = 1;
    }
  }
  const int T = static_cast<int>(trials), G = static_cast<int>(genotypes);
  auto products = [&] {
    // n = M'M, sx and sy from M'X, sxx and syy from M'X2, sxy = X'X.
    cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, T, T, G, 1.0, m.data(), T, m.data(), T, 0.0, out.data(), T);
    cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, T, T, G, 1.0, m.data(), T, x.data(), T, 0.0, out.data(), T);
    cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, T, T, G, 1.0, m.data(), T, x2.data(), T, 0.0, out.data(), T);
    cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, T, T, G, 1.0, x.data(), T, x.data(), T, 0.0, out.data(), T);
  };
  std::printf("one year of %zu trials x %zu genotypes, best of 7 runs\n", trials, genotypes);
  std::printf("prepare's comparisons (sums, r and z of every pair): %.1f ms on 1 thread, %.1f ms on %u\n",
              best_ms([&] { compare(1); }), best_ms([&] { compare(threads); }), threads);
  openblas_set_num_threads(1);
  const double one = best_ms(products);
  openblas_set_num_threads(static_cast<int>(threads));
  std::printf("OpenBLAS dgemm, the four products of those sums alone: %.1f ms on 1 thread, %.1f ms on %u\n", one,
              best_ms(products), threads);
  return 0;
}
