// The tartan fill of a 100 × 100 mm square with an eight-colour sett.
#include <benchmark/benchmark.h>

#include "geos/geometry.hpp"
#include "stitches/tartan_fill.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

// The square is built once, outside the timing. Each iteration fills it and sums the stitches of
// all returned sections, so the counter holds the total from the last run. The run is fixed at
// three iterations.
void BM_TartanFill100mmEightColours(benchmark::State& state) {
  const double side = 100.0 * PIXELS_PER_MM;
  geos::Geometry square = geos::Geometry::box(0, 0, side, side);
  TartanFillParams params;
  params.settings.palette = "(#000080)/8 (#FFFFFF)0.8 (#008000)6 (#FF0000)2 (#000000)4 (#FFFF00)1.5 (#800080)3 "
                            "(#00FFFF)/5";
  std::size_t stitches = 0;
  for (auto _ : state) {
    std::vector<TartanSection> sections = tartan_fill(square, params);
    stitches = 0;
    for (const auto& section : sections) stitches += section.stitches.size();
    // Passing the sections themselves keeps the whole fill result alive, so the tartan fill cannot
    // be optimised away.
    benchmark::DoNotOptimize(sections);
  }
  state.counters["stitches"] = static_cast<double>(stitches);
}
BENCHMARK(BM_TartanFill100mmEightColours)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velunda
