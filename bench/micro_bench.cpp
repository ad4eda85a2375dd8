// Micro-benchmarks of the hot paths, on a 681-location year block of the
// synthetic trial (the second year, so that counts are cumulative):
// free-form reading of reals and integers, E16.8 and I6 fields, a long row
// through OutStream::write, the elimination, the reduction,
// the whole year pipeline, and the CSV tables of a year against the EMA rows
// of the same year.
// Output streams are captured in memory; the PRX stream reads from memory.
//
// The /none, /few and /half variants are the three elimination modes of the
// generator: nothing, a few newcomers, or about half the locations
// eliminated one by one. BM_Year/half over BM_Year/none is the cost of a year
// of heavy elimination against a year of the same size without any.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "job_model.hpp"
#include "matrices/averages.hpp"
#include "matrices/prx_reader.hpp"
#include "record/fields.hpp"
#include "job/streams.hpp"
#include "outputs/added_output.hpp"
#include "screening/elimination.hpp"
#include "screening/marginals.hpp"
#include "screening/no_comparisons.hpp"
#include "job/snapshot.hpp"
#include "tables/locations_table.hpp"
#include "tables/matrix_files.hpp"
#include "tables/pairs_table.hpp"
#include "outputs/pipeline.hpp"
#include "writers/full_matrices.hpp"
#include "writers/reduced.hpp"

namespace {

constexpr std::int32_t kMaxl = 681;

// One year block with the arrays as the pipeline holds them after reading
// and averaging, and the block's PRX text.
struct Year {
  std::int32_t maxl = kMaxl, ntm = 0;
  std::vector<double> PII;
  std::vector<std::int32_t> EII, ZII, KII, g_com, l_com, y_com;
  std::vector<record::Name> names;
  std::vector<record::Name> years;
  std::string block;     // year record and the four matrices
  std::string pii_text;  // the PII rows alone
  std::string eii_text;  // the EII rows alone (marginal first)
};

const Year& year_of(bench::Elimination mode) {
  static std::map<bench::Elimination, std::unique_ptr<Year>> cache;
  auto& slot = cache[mode];
  if (slot) return *slot;
  bench::JobShape shape;
  shape.maxl = kMaxl;
  shape.years = 2;
  shape.genotypes = bench::max_genotypes(kMaxl, shape.years);
  shape.mode = mode;
  bench::JobModel model(shape);
  model.next_year();
  model.next_year();
  auto y = std::make_unique<Year>();
  y->ntm = model.ntm();
  y->PII = model.PII();
  y->EII = model.EII();
  y->ZII = model.ZII();
  y->KII = model.KII();
  y->g_com = model.marginal(y->EII);
  y->l_com = model.marginal(y->ZII);
  y->y_com = model.marginal(y->KII);
  y->names = model.location_names();
  y->years = model.year_names();
  model.append_block(y->block);
  // The block without its year record, as read_year_block finds it.
  y->block.erase(0, y->block.find('\n') + 1);
  model.append_pii_rows(y->pii_text);
  model.append_count_rows(y->eii_text, y->EII);
  matrices::average_sums(y->PII, y->EII);
  matrices::z_to_correlation(y->PII, y->ZII);
  matrices::correlation_to_sed(y->PII, y->ZII, y->maxl);
  slot = std::move(y);
  return *slot;
}

bench::Elimination mode_arg(const benchmark::State& state) {
  return static_cast<bench::Elimination>(state.range(0));
}

void set_mode_label(benchmark::State& state) { state.SetLabel(bench::elimination_name(mode_arg(state))); }

// The streams of the run, captured in memory. The sinks are made once and
// touched whole beforehand, so that no timed iteration pays for growing them
// (a year writes about 21 MB).
struct Sinks {
  std::string elm, ema, mae;
  Sinks() {
    for (std::string* s : {&elm, &ema, &mae}) {
      s->resize(32u << 20);
      s->clear();
    }
  }
};

// The streams of a job, made once for the whole benchmark program.
job::JobStreams& job_files() {
  static job::JobStreams files;
  return files;
}

struct Captured {
  std::string &elm, &ema, &mae;
  static Sinks& sinks() {
    static Sinks s;
    return s;
  }
  Captured() : elm(sinks().elm), ema(sinks().ema), mae(sinks().mae) {
    auto& u = job_files();
    u.elm.capture(&elm);
    u.ema.capture(&ema);
    u.mae.capture(&mae);
  }
  // The streams outlive this object: they are handed back empty and unbound.
  ~Captured() {
    trim();
    auto& u = job_files();
    u.elm.capture(nullptr);
    u.ema.capture(nullptr);
    u.mae.capture(nullptr);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
  // Hands on what the streams hold and empties the sinks, keeping their room.
  void trim() {
    auto& u = job_files();
    u.elm.flush();
    u.ema.flush();
    u.mae.flush();
    elm.clear();
    ema.clear();
    mae.clear();
  }
};

// Working copies of a year's arrays, restored before each timed call, and
// the year's view over them.
struct Work {
  std::vector<double> PII;
  std::vector<std::int32_t> EII, ZII, KII, g_com, l_com, y_com, LFLAG;
  std::vector<record::Name> names2;
  std::vector<screening::Elimination> taken;
  matrices::YearState state;
  explicit Work(const Year& y) {
    restore(y);
    taken.reserve(static_cast<std::size_t>(y.maxl));
    state.maxl = y.maxl;
    state.proximity = PII;
    state.genotype = {EII, g_com};
    state.location = {ZII, l_com};
    state.year = {KII, y_com};
    state.status = LFLAG;
  }
  void restore(const Year& y) {
    PII = y.PII;
    EII = y.EII;
    ZII = y.ZII;
    KII = y.KII;
    g_com = y.g_com;
    l_com = y.l_com;
    y_com = y.y_com;
    LFLAG.assign(static_cast<std::size_t>(y.maxl), 0);
    names2 = y.names;
    state.retained = 0;
  }
  void nocomp(const Year& y) { screening::mark_no_comparisons(state, y.names, job_files().elm); }
  void elimec(const Year& y) { screening::eliminate_empty_cells(state, y.names, job_files().elm, taken); }
};

// Free-form reading of the 681 PII rows of a year block: reals written as
// "12.345678", one in eight in E form.
void BM_ReadReals(benchmark::State& state) {
  const Year& y = year_of(bench::Elimination::Few);
  auto& prx = job_files().prx;
  std::vector<double> PII(static_cast<std::size_t>(y.ntm));
  for (auto _ : state) {
    prx.attach_text(y.pii_text, "bench.PRX");
    for (std::size_t i = 1; i <= static_cast<std::size_t>(y.maxl); ++i)
      prx.read_free({std::span<double>(PII).subspan(i * (i - 1) / 2, i)});
    benchmark::DoNotOptimize(PII.data());
  }
  state.SetItemsProcessed(state.iterations() * y.ntm);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(y.pii_text.size()));
}
BENCHMARK(BM_ReadReals)->Unit(benchmark::kMillisecond);

// Free-form reading of the 681 EII rows: a marginal and the row's counts.
void BM_ReadInts(benchmark::State& state) {
  const Year& y = year_of(bench::Elimination::Few);
  auto& prx = job_files().prx;
  std::vector<std::int32_t> EII(static_cast<std::size_t>(y.ntm)), g(static_cast<std::size_t>(y.maxl));
  for (auto _ : state) {
    prx.attach_text(y.eii_text, "bench.PRX");
    for (std::size_t i = 1; i <= static_cast<std::size_t>(y.maxl); ++i)
      prx.read_free({g[i - 1], std::span<std::int32_t>(EII).subspan(i * (i - 1) / 2, i)});
    benchmark::DoNotOptimize(EII.data());
  }
  state.SetItemsProcessed(state.iterations() * (y.ntm + y.maxl));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(y.eii_text.size()));
}
BENCHMARK(BM_ReadInts)->Unit(benchmark::kMillisecond);

// E16.8 of the averaged, back-transformed and converted proximities.
void BM_FormatExp(benchmark::State& state) {
  const Year& y = year_of(bench::Elimination::Few);
  char out[16];
  for (auto _ : state) {
    for (double v : y.PII) {
      record::format_exp(out, 16, 8, v);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * y.ntm);
}
BENCHMARK(BM_FormatExp)->Unit(benchmark::kMillisecond);

// For comparison: the library's own conversions of the same values, the
// floor program's per-value work (eight significant digits; plain integers).
void BM_ToCharsExp7(benchmark::State& state) {
  const Year& y = year_of(bench::Elimination::Few);
  char out[32];
  for (auto _ : state) {
    for (double v : y.PII) {
      benchmark::DoNotOptimize(std::to_chars(out, out + sizeof out, v, std::chars_format::scientific, 7).ptr);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * y.ntm);
}
BENCHMARK(BM_ToCharsExp7)->Unit(benchmark::kMillisecond);

void BM_ToCharsInt(benchmark::State& state) {
  const Year& y = year_of(bench::Elimination::Few);
  char out[16];
  for (auto _ : state) {
    for (std::int32_t v : y.EII) {
      benchmark::DoNotOptimize(std::to_chars(out, out + sizeof out, v).ptr);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * y.ntm);
}
BENCHMARK(BM_ToCharsInt)->Unit(benchmark::kMillisecond);

// I6 of the genotype-comparison counts.
void BM_FormatInt(benchmark::State& state) {
  const Year& y = year_of(bench::Elimination::Few);
  char out[6];
  for (auto _ : state) {
    for (std::int32_t v : y.EII) {
      record::format_int(out, 6, v);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * y.ntm);
}
BENCHMARK(BM_FormatInt)->Unit(benchmark::kMillisecond);

// One 681-value row through the layouts of the MAE file: 69 records of reals
// or 25 records of counts.
void BM_WriteRealRow(benchmark::State& state) {
  const Year& y = year_of(bench::Elimination::Few);
  static const record::Layout kRow{"I4, I7, (T12, 10E16.8)"};
  std::string sink(8u << 20, ' ');
  sink.clear();
  record::OutStream out(record::Role::MAE, 1 << 18);
  out.capture(&sink);
  const std::span<const double> row(y.PII.data() + (kMaxl - 1) * kMaxl / 2, kMaxl);
  for (auto _ : state) {
    out.write(kRow, {kMaxl, 1, row});
    if (sink.size() > (1u << 22)) sink.clear();
  }
  state.SetItemsProcessed(state.iterations() * kMaxl);
}
BENCHMARK(BM_WriteRealRow)->Unit(benchmark::kMicrosecond);

void BM_WriteCountRow(benchmark::State& state) {
  const Year& y = year_of(bench::Elimination::Few);
  static const record::Layout kRow{"I4, I7, (T12, 28I6)"};
  std::string sink(8u << 20, ' ');
  sink.clear();
  record::OutStream out(record::Role::MAE, 1 << 18);
  out.capture(&sink);
  const std::span<const std::int32_t> row(y.EII.data() + (kMaxl - 1) * kMaxl / 2, kMaxl);
  for (auto _ : state) {
    out.write(kRow, {kMaxl, y.g_com.back(), row});
    if (sink.size() > (1u << 22)) sink.clear();
  }
  state.SetItemsProcessed(state.iterations() * kMaxl);
}
BENCHMARK(BM_WriteCountRow)->Unit(benchmark::kMicrosecond);

// The elimination on a 681-location year, after the screening of
// locations without comparisons (not timed).
void BM_Elimination(benchmark::State& state) {
  const Year& y = year_of(mode_arg(state));
  Captured cap;
  Work w(y);
  std::int32_t eliminated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.restore(y);
    w.nocomp(y);
    const std::int32_t before = w.state.retained;
    cap.trim();
    state.ResumeTiming();
    w.elimec(y);
    eliminated = before - w.state.retained;
  }
  state.counters["eliminated"] = eliminated;
  set_mode_label(state);
}
BENCHMARK(BM_Elimination)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The reduction on a 681-location year after the screening (not
// timed): the packing in place and the EMA and ELM records.
void BM_Reduction(benchmark::State& state) {
  const Year& y = year_of(mode_arg(state));
  Captured cap;
  Work w(y);
  for (auto _ : state) {
    state.PauseTiming();
    w.restore(y);
    w.nocomp(y);
    w.elimec(y);
    screening::recompute_marginals(w.state);
    cap.trim();
    state.ResumeTiming();
    writers::pack_retained(w.state, w.names2);
    writers::write_reduced_matrices(w.state, w.names2, job_files().ema, job_files().elm);
  }
  state.counters["NLC"] = w.state.retained;
  set_mode_label(state);
}
BENCHMARK(BM_Reduction)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The whole year pipeline as the driver runs it, from the year block's text
// to the MAE, EMA and ELM records (progress messages left out).
void BM_Year(benchmark::State& state) {
  const Year& y = year_of(mode_arg(state));
  Captured cap;
  Work w(y);
  auto& u = job_files();
  auto& prx = u.prx;
  const std::span<const record::Name> names(y.names);
  std::size_t bytes = 0;
  for (auto _ : state) {
    prx.attach_text(y.block, "bench.PRX");
    matrices::read_year_block(prx, w.state);
    matrices::average_sums(w.state.proximity, w.state.genotype.cells);
    matrices::z_to_correlation(w.state.proximity, w.state.location.cells);
    matrices::correlation_to_sed(w.state.proximity, w.state.location.cells, y.maxl);
    screening::mark_no_comparisons(w.state, names, u.elm);
    screening::eliminate_empty_cells(w.state, names, u.elm, w.taken);
    screening::recompute_marginals(w.state);
    screening::list_marginals(w.state, names, u.elm);
    writers::write_full_matrices(w.state, u.mae);
    std::copy(y.names.begin(), y.names.end(), w.names2.begin());
    writers::pack_retained(w.state, w.names2);
    writers::write_reduced_matrices(w.state, w.names2, u.ema, u.elm);
    u.elm.flush();
    u.ema.flush();
    u.mae.flush();
    bytes = cap.elm.size() + cap.ema.size() + cap.mae.size();
    cap.trim();
  }
  state.counters["NLC"] = w.state.retained;
  state.counters["out_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(y.block.size()));
  set_mode_label(state);
}
BENCHMARK(BM_Year)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The matrix file of each block kept in one sink, which the benchmark
// empties between rounds.
struct MatrixSink final : outputs::OutputFiles {
  std::string* sink;
  record::OutStream stream{record::Role::Matrix, 1 << 18};
  explicit MatrixSink(std::string* s) : sink(s) {}
  record::OutStream& open(std::string_view) override {
    stream.capture(sink);
    return stream;
  }
};

// The CSV tables of one 681-location year (231 540 pair rows, 681 location
// rows and the square matrix of the retained), from the year as the
// screening leaves it. Against BM_EmaRows below, the E16.8 rows of the same
// triangle, this is what the tables add to a year.
void BM_TablesYear(benchmark::State& state) {
  const Year& y = year_of(bench::Elimination::Few);
  Work w(y);
  w.nocomp(y);
  {
    Captured cap;
    w.elimec(y);
  }
  screening::recompute_marginals(w.state);
  job::JobFacts job;
  job.dims = matrices::dimensions(10, y.maxl, 0, 1, 10);
  job.options.prxtyp = 'R';
  job.locations = y.names;
  job::Snapshot sy;
  sy.block = 2;
  sy.year = 2;
  sy.year_name = y.years[1];
  sy.values = y.PII;  // before screening, as the tables show them
  // The evidence of the pairs reads the block's sums and correlations
  // beside its values; the generated year's proximities stand for both.
  sy.sums = y.PII;
  sy.correlations = y.PII;
  sy.genotype_counts = y.EII;
  sy.location_counts = y.ZII;
  sy.year_counts = y.KII;
  sy.status = w.LFLAG;
  sy.g_com = w.g_com;
  sy.l_com = w.l_com;
  sy.y_com = w.y_com;
  sy.retained = w.state.retained;
  sy.eliminations = w.taken;

  static std::string pairs_sink(32u << 20, ' '), locations_sink(1u << 20, ' '), matrix_sink(16u << 20, ' ');
  record::OutStream pairs(record::Role::Pairs, 1 << 18), locations(record::Role::Locations, 1 << 18);
  pairs.capture(&pairs_sink);
  locations.capture(&locations_sink);
  MatrixSink matrices(&matrix_sink);
  tables::PairsTable pairs_table(pairs);
  tables::LocationsTable locations_table(locations);
  tables::MatrixFiles matrix_files(matrices);
  outputs::AddedOutput* const all[] = {&pairs_table, &locations_table, &matrix_files};
  for (outputs::AddedOutput* o : all) o->begin(job);
  outputs::BlockWork work(job, {});
  std::size_t bytes = 0;
  for (auto _ : state) {
    pairs_sink.clear();
    locations_sink.clear();
    matrix_sink.clear();
    outputs::show_block(all, sy, job, work);
    pairs.flush();
    locations.flush();
    bytes = pairs_sink.size() + locations_sink.size() + matrix_sink.size();
  }
  state.counters["out_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetItemsProcessed(state.iterations() * (y.ntm + y.maxl));
}
BENCHMARK(BM_TablesYear)->Unit(benchmark::kMillisecond);

// The E16.8 proximity rows of the whole 681-location triangle, laid out as
// the EMA file lays them out.
void BM_EmaRows(benchmark::State& state) {
  const Year& y = year_of(bench::Elimination::Few);
  static const record::Layout kRow{"I6, 1X, A8, 1X, (T17, 10E16.8)"};
  static std::string sink(32u << 20, ' ');
  record::OutStream out(record::Role::EMA, 1 << 18);
  out.capture(&sink);
  std::size_t bytes = 0;
  for (auto _ : state) {
    sink.clear();
    for (std::int32_t i = 1; i <= y.maxl; ++i)
      out.write(kRow, {i, y.names[static_cast<std::size_t>(i - 1)],
                       std::span<const double>(y.PII).subspan(matrices::row_start(i), static_cast<std::size_t>(i))});
    out.flush();
    bytes = sink.size();
  }
  state.counters["out_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetItemsProcessed(state.iterations() * y.ntm);
}
BENCHMARK(BM_EmaRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
