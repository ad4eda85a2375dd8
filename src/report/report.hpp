#pragma once
// The HTML report of a job: one self-contained page (inline CSS and SVG, no
// script, nothing fetched from outside) showing the screening year by year.
// The page opens with the status grid of all years, so the writer keeps what
// is small of each year (statuses, eliminations, the year's section as text)
// and writes the whole page at the end.

#include <cstdint>
#include <memory>
#include <string_view>

#include "record/out_stream.hpp"
#include "screening/added_output.hpp"

namespace report {

// Above this many retained locations a year's heatmap is one image, one pixel
// a cell, instead of one SVG element a cell with its hover title.
inline constexpr std::int32_t kMaxSvgLocations = 150;

class Writer final : public screening::AddedOutput {
 public:
  explicit Writer(record::OutStream& html);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Once per job, before its first year.
  void begin(const matrices::JobFacts& job) override;
  // Once per year block, after its screening; nothing of `year` is kept by
  // reference.
  void year(const screening::ScreenedYear& year) override;
  // Writes the page as whole lines through write_bytes, opening with the
  // job's warnings when it gave any; a refused job's page says why it was
  // refused. A failed write is the stream's fatal error. The stream is left
  // open.
  void end(const screening::JobEnd& end) override;

 private:
  struct State;
  record::OutStream& html_;
  std::unique_ptr<State> state_;
};

}  // namespace report
