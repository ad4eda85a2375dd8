#pragma once
// Screened years made up for the report, without running a job: locations
// in regions whose correlations are higher within a region, newcomers that
// have no comparisons before they join and a few of which are eliminated in
// their first year with some empty cells. Shared by the tests and the
// benchmarks of the added outputs.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "job/facts.hpp"
#include "matrices/triangle.hpp"
#include "outputs/pipeline.hpp"
#include "job/snapshot.hpp"

namespace synthetic {

inline record::Name name8(std::string_view s) {
  record::Name n;
  n.fill(' ');
  for (std::size_t k = 0; k < s.size() && k < n.size(); ++k) n[k] = s[k];
  return n;
}

// An elimination with what its pass saw of the candidates: (location,
// g_com, l_com, y_com, empty cells), then the retained count, whether it was
// retained, the candidates, the fewest y_com, how many have it, the first of
// them, the candidates with its own counts, and when the first with the
// fewest was passed over, the location held then and its g_com.
inline screening::Elimination elimination(std::int32_t loc, std::int32_t g, std::int32_t l, std::int32_t y,
                                          std::int32_t empty, std::int32_t retained, bool was_retained,
                                          std::int32_t candidates, std::int32_t fewest, std::int32_t count,
                                          std::int32_t first, std::int32_t same, std::int32_t passed_for = 0,
                                          std::int32_t passed_for_g_com = 0) {
  screening::Elimination e{loc, g, l, y, empty};
  e.retained = retained;
  e.was_retained = was_retained;
  e.candidates = candidates;
  e.fewest_y_com = fewest;
  e.fewest_count = count;
  e.fewest_first = first;
  e.same_counts = same;
  e.passed_for = passed_for;
  e.passed_for_g_com = passed_for_g_com;
  return e;
}

// Cell (i, j) in either order.
inline std::size_t cell(std::int32_t i, std::int32_t j) { return matrices::cell(std::max(i, j), std::min(i, j)); }

struct Year {
  std::int32_t year = 0;
  record::Name name{};
  std::vector<double> values;
  std::vector<std::int32_t> g, l, y;  // the three count triangles
  std::vector<std::int32_t> status, g_com, l_com, y_com;
  std::vector<screening::Elimination> eliminations;
  std::int32_t retained = 0;

  Year(std::int32_t L, std::int32_t index)
      : year(index),
        values(static_cast<std::size_t>(L) * static_cast<std::size_t>(L + 1) / 2, 0.0),
        g(values.size(), 0),
        l(values.size(), 0),
        y(values.size(), 0),
        status(static_cast<std::size_t>(L), 1),
        g_com(status.size(), 0),
        l_com(status.size(), 0),
        y_com(status.size(), 0) {}

  // The block as the job hands it on. Its sums are those a job of the
  // synthetic options (weighted z values turned back to r) would have read
  // for these values: each cell's genotype comparisons times atanh r, with r
  // the value or, for SEDs 2 - 2r, 1 - value / 2 (kept inside (-1, 1)).
  job::Snapshot view(bool sed = false) const {
    job::Snapshot v;
    v.block = year;
    v.year = year;
    v.year_name = name;
    v.sums.resize(values.size());
    for (std::size_t c = 0; c < values.size(); ++c) {
      const double r = std::clamp(sed ? 1.0 - values[c] / 2.0 : values[c], -0.999999, 0.999999);
      v.sums[c] = g[c] * std::atanh(r);
      // The correlations a job converting to SEDs keeps from before the
      // conversion.
      if (sed) v.correlations.push_back(1.0 - values[c] / 2.0);
    }
    v.values = values;
    v.genotype_counts = g;
    v.location_counts = l;
    v.year_counts = y;
    v.status = status;
    v.g_com = g_com;
    v.l_com = l_com;
    v.y_com = y_com;
    v.eliminations = eliminations;
    v.retained = retained;
    return v;
  }
  // Sets a cell with counts, or empty (all counts 0) when `empty`; its year
  // comparisons are `years`.
  void set(std::int32_t i, std::int32_t j, double v, bool empty = false, std::int32_t years = 1) {
    const std::size_t c = cell(i, j);
    values[c] = v;
    g[c] = empty ? 0 : 20 + (i * 7 + j * 3) % 40;
    l[c] = empty ? 0 : 1 + (i + j) % 5;
    y[c] = empty ? 0 : years;
  }
};

struct Job {
  std::string title = "Synthetic trial network";
  bool sed = false;
  std::int32_t L = 0;
  std::vector<record::Name> year_names, locations, genotypes;
  std::vector<Year> years;

  job::JobFacts facts() const {
    job::JobFacts f;
    f.title = title;
    f.options = {'W', sed ? 'R' : 'C', 'C', 'Z'};
    const auto maxy = static_cast<std::int32_t>(years.size());
    f.dims = matrices::dimensions(maxy, L, static_cast<std::int32_t>(genotypes.size()), 1, maxy);
    f.years = year_names;
    f.locations = locations;
    f.genotypes = genotypes;
    return f;
  }
};

// Shows a year to one output as the job's pipeline would: grouped first
// when the output shows the groups.
inline void show(outputs::AddedOutput& output, const job::Snapshot& year, const job::JobFacts& facts) {
  outputs::BlockWork work(facts, {});
  outputs::AddedOutput* const one[] = {&output};
  outputs::show_block(one, year, facts, work);
}

// A job of L locations over `n_years` years; r values, or SEDs 2 - 2r.
inline Job make_job(std::int32_t L, std::int32_t n_years, bool sed, unsigned seed) {
  Job job;
  job.sed = sed;
  job.L = L;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 1.0);

  // Each location: a region and a position in it; correlations fall with
  // the distance between positions, more steeply across regions.
  const std::int32_t regions = std::max(2, L / 60);
  std::vector<std::int32_t> region(static_cast<std::size_t>(L));
  std::vector<double> pos(static_cast<std::size_t>(L));
  for (std::int32_t i = 0; i < L; ++i) {
    region[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(rng() % static_cast<unsigned>(regions));
    pos[static_cast<std::size_t>(i)] = unit(rng);
    std::string nm(1, 'L');
    nm += std::to_string(i + 1);
    if (i % 3 == 0) nm += "-N";
    job.locations.push_back(name8(nm));
  }
  for (int g = 0; g < 20; ++g) job.genotypes.push_back(name8(std::string(1, 'G').append(std::to_string(g + 1))));

  // Newcomers: the last fifth of the locations join one by one over the years.
  const std::int32_t first_wave = L - L / 5;
  for (std::int32_t k = 0; k < n_years; ++k) {
    Year yr(L, k + 1);
    yr.name = name8(std::to_string(1990 + k));
    job.year_names.push_back(yr.name);
    const std::int32_t joined = n_years > 1 ? first_wave + (L - first_wave) * k / (n_years - 1) : L;
    const std::int32_t prev_joined = k == 0 ? 0 : first_wave + (L - first_wave) * (k - 1) / (n_years - 1);
    // Up to 3 of this year's newcomers are eliminated for empty cells.
    std::vector<std::int32_t> taken;
    if (k > 0) {
      for (std::int32_t i = std::max(prev_joined, first_wave) + 1; i <= joined; ++i) {
        if (i % 2 == 0) taken.push_back(i);
        if (taken.size() == 3) break;
      }
    }
    for (std::int32_t i = 1; i <= L; ++i) {
      auto& st = yr.status[static_cast<std::size_t>(i - 1)];
      st = i > joined ? -1 : std::find(taken.begin(), taken.end(), i) != taken.end() ? 0 : 1;
    }
    for (std::int32_t i = 1; i <= joined; ++i) {
      for (std::int32_t j = 1; j <= i; ++j) {
        const auto a = static_cast<std::size_t>(i - 1), b = static_cast<std::size_t>(j - 1);
        double r = 1.0;
        if (i != j) {
          const double d = std::abs(pos[a] - pos[b]);
          r = region[a] == region[b] ? 0.95 - 0.6 * d : 0.35 - 0.5 * d;
          r = std::clamp(r + 0.06 * noise(rng), -0.99, 0.995);
        }
        const bool newcomer_gap = (yr.status[a] == 0 || yr.status[b] == 0) && i != j && unit(rng) < 0.4;
        yr.set(i, j, sed ? 2.0 - 2.0 * r : r, newcomer_gap);
      }
    }
    std::int32_t empty_after = 0;
    for (std::int32_t loc : taken) {
      std::int32_t empties = 0;
      for (std::int32_t j = 1; j <= joined; ++j)
        if (j != loc && yr.status[static_cast<std::size_t>(j - 1)] == 1 && yr.y[cell(loc, j)] == 0) ++empties;
      // Taken alone with the fewest year comparisons of its pass.
      const std::int32_t retained = joined - empty_after, y = 5 + empty_after;
      yr.eliminations.push_back(elimination(loc, 100, 10, y, empties, retained, true, retained, y, 1, loc, 1));
      ++empty_after;
    }
    for (std::int32_t i = 1; i <= L; ++i) {
      yr.retained += yr.status[static_cast<std::size_t>(i - 1)] == 1;
      yr.g_com[static_cast<std::size_t>(i - 1)] = yr.status[static_cast<std::size_t>(i - 1)] == 1 ? 500 + i : 0;
      yr.l_com[static_cast<std::size_t>(i - 1)] = yr.status[static_cast<std::size_t>(i - 1)] == 1 ? 50 + i : 0;
      yr.y_com[static_cast<std::size_t>(i - 1)] = yr.status[static_cast<std::size_t>(i - 1)] == 1 ? 10 : 0;
    }
    job.years.push_back(std::move(yr));
  }
  return job;
}

}  // namespace synthetic
