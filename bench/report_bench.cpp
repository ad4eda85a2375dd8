// Micro-benchmarks of the HTML report on one made-up year of 681 locations:
// the clustering of the heatmap order, the static picture's image, and a
// whole year taken in by the writer.

#include <benchmark/benchmark.h>

#include <string>

#include "record/out_stream.hpp"
#include "report/heatmap_picture.hpp"
#include "report/png.hpp"
#include "outputs/pipeline.hpp"
#include "report/report.hpp"
#include "sites/clustering.hpp"
#include "synthetic_years.hpp"

namespace {

const synthetic::Job& job() {
  static const synthetic::Job j = synthetic::make_job(681, 2, false, 1);
  return j;
}

void BM_AverageLinkage(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const synthetic::Year& y = job().years[1];
  std::vector<double> d(static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2);
  for (std::int32_t i = 1; i < n; ++i)
    for (std::int32_t j = 0; j < i; ++j) d[matrices::strict_cell(i, j)] = 1.0 - y.values[synthetic::cell(i + 1, j + 1)];
  for (auto _ : state) {
    sites::Dendrogram t = sites::average_linkage(n, d);
    benchmark::DoNotOptimize(t.merges.data());
  }
}
BENCHMARK(BM_AverageLinkage)->Arg(150)->Arg(681)->Unit(benchmark::kMillisecond);

void BM_EncodePng(benchmark::State& state) {
  const std::size_t n = report::kPictureSide;
  std::vector<report::Rgb> palette(256);
  for (std::size_t k = 0; k < palette.size(); ++k) palette[k] = report::sequential(static_cast<double>(k) / 255);
  std::vector<std::uint8_t> pixels(n * n);
  for (std::size_t k = 0; k < pixels.size(); ++k) pixels[k] = static_cast<std::uint8_t>((k * 2654435761u) >> 27);
  for (auto _ : state) {
    std::string png = report::encode_png(static_cast<std::int32_t>(n), static_cast<std::int32_t>(n), palette, pixels);
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

// One year through the writer: clustering, the viewer's cells packed and
// compressed, the picture's sample.
void BM_ReportYear(benchmark::State& state) {
  const job::JobFacts facts = job().facts();
  const job::Snapshot y = job().years[1].view(job().sed);
  // What the pipeline makes of the block for every output, once.
  outputs::BlockWork work(facts, {});
  work.evidence.add(y);
  const outputs::Block block{y, work.evidence, work.grouper.group(y, work.evidence, job().sed), work.texts};
  for (auto _ : state) {
    record::OutStream html(record::Role::Report, 1 << 16);
    std::string sink;
    html.capture(&sink);
    report::Writer w(html);
    w.begin(facts);
    w.year(block);
    benchmark::DoNotOptimize(&w);
  }
}
BENCHMARK(BM_ReportYear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
