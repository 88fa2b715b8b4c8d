// Auto-fill of three shapes the way a fill element sews them: an underlay
// (a second auto-fill at three times the row spacing, turned by 90 degrees)
// followed by the top fill at 0.25 mm rows, starting where the underlay
// ended. Shapes: a 100 x 100 mm square, a 150 mm disc with 40 random holes
// (fixed seed) and the outline of a letter "B" with its two counters, built
// from Bézier curves. Reports milliseconds per fill and the stitch count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bench_shapes.hpp"
#include "geos/geometry.hpp"
#include "stitches/auto_fill.hpp"

namespace {

using velunda::AutoFillParams;
using velunda::Point;
namespace geos = velunda::geos;

using velunda::bench::circle;
using velunda::bench::holed_disc;
using velunda::bench::MM;
using velunda::bench::square;

// Appends the cubic p0..p3 (without p0) flattened into 16 pieces.
void cubic(std::vector<geos::Coord>& out, Point p0, Point p1, Point p2, Point p3) {
  for (int i = 1; i <= 16; ++i) {
    double t = i / 16.0, s = 1 - t;
    Point p = p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) + p3 * (t * t * t);
    out.push_back({p.x * MM, p.y * MM});
  }
}

void line(std::vector<geos::Coord>& out, Point p) { out.push_back({p.x * MM, p.y * MM}); }

// A letter "B", 80 mm tall, with rounded bowls and two counters.
geos::Geometry letter_b() {
  std::vector<geos::Coord> outer{{0, 0}};
  line(outer, {35, 0});
  cubic(outer, {35, 0}, {60, 0}, {62, 18}, {58, 26});
  cubic(outer, {58, 26}, {55, 33}, {48, 36}, {44, 37});
  cubic(outer, {44, 37}, {56, 40}, {66, 48}, {65, 60});
  cubic(outer, {65, 60}, {64, 75}, {52, 80}, {36, 80});
  line(outer, {0, 80});
  outer.push_back(outer.front());

  std::vector<geos::Coord> upper{{15 * MM, 12 * MM}};
  line(upper, {15, 31});
  line(upper, {32, 31});
  cubic(upper, {32, 31}, {42, 31}, {45, 26}, {45, 21});
  cubic(upper, {45, 21}, {45, 15}, {41, 12}, {32, 12});
  upper.push_back(upper.front());
  std::reverse(upper.begin(), upper.end());

  std::vector<geos::Coord> lower{{15 * MM, 43 * MM}};
  line(lower, {15, 68});
  line(lower, {35, 68});
  cubic(lower, {35, 68}, {45, 68}, {49, 62}, {49, 56});
  cubic(lower, {49, 56}, {49, 48}, {44, 43}, {34, 43});
  lower.push_back(lower.front());
  std::reverse(lower.begin(), lower.end());

  return geos::Geometry::polygon(outer, {upper, lower});
}

// Underlay, then top fill from where the underlay ended.
std::size_t fill_with_underlay(const geos::GeometryView& shape, double angle) {
  AutoFillParams underlay;
  underlay.angle = angle + std::numbers::pi / 2;
  underlay.row_spacing = 3 * 0.25 * MM;
  underlay.end_row_spacing = underlay.row_spacing;
  auto under = velunda::auto_fill(shape, underlay);

  AutoFillParams top;
  top.angle = angle;
  top.row_spacing = 0.25 * MM;
  if (!under.empty()) top.starting_point = under.back().position();
  auto stitches = velunda::auto_fill(shape, top);
  return under.size() + stitches.size();
}

void run(benchmark::State& state, const geos::Geometry& shape, double angle) {
  std::size_t stitches = 0;
  for (auto _ : state) {
    stitches = fill_with_underlay(shape, angle);
    benchmark::DoNotOptimize(stitches);
  }
  state.counters["stitches"] = static_cast<double>(stitches);
}

void BM_AutoFillSquare(benchmark::State& state) { run(state, square(), 0.0); }
void BM_AutoFillHoledDisc(benchmark::State& state) { run(state, holed_disc(), 0.0); }
void BM_AutoFillLetter(benchmark::State& state) { run(state, letter_b(), 0.35); }

BENCHMARK(BM_AutoFillSquare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoFillHoledDisc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoFillLetter)->Unit(benchmark::kMillisecond);

}  // namespace
