// The geometry of the fill and shape tools on large inputs: breaking apart
// a self-crossing outline of 5,000 nodes (a looping rosette), and the
// centre line of a letter "S" 100 mm tall with a 12 mm stroke.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geos/geometry.hpp"
#include "stitches/break_apart.hpp"
#include "stitches/centerline.hpp"

namespace {

using velunda::Point;
namespace geos = velunda::geos;

constexpr double MM = 3.7795275590551185;

// A rosette whose border loops through itself 9 times: 5,000 nodes.
std::vector<std::vector<Point>> rosette() {
  std::vector<Point> points;
  const int nodes = 5000;
  for (int i = 0; i < nodes; ++i) {
    double t = 2 * std::numbers::pi * i / nodes;
    points.emplace_back(80 * MM * std::cos(t) + 35 * MM * std::cos(9 * t),
                        80 * MM * std::sin(t) - 35 * MM * std::sin(9 * t));
  }
  return {points};
}

// The spine of an "S" (two opposite half circles of 25 mm radius and short
// ends), thickened to a 12 mm stroke: 100 mm tall with the stroke.
geos::Geometry letter_s() {
  std::vector<geos::Coord> spine;
  const double r = 22 * MM;
  for (int i = 0; i <= 120; ++i) {  // upper bowl, opening to the right
    double a = std::numbers::pi * 0.25 + 1.25 * std::numbers::pi * i / 120;
    spine.push_back({r * std::cos(a), -r + r * -std::sin(a)});
  }
  for (int i = 1; i <= 120; ++i) {  // lower bowl, opening to the left
    double a = std::numbers::pi * 0.5 - 1.25 * std::numbers::pi * i / 120;
    spine.push_back({r * std::cos(a), r - r * std::sin(a)});
  }
  geos::BufferParams params;
  params.cap = geos::CapStyle::Flat;
  return geos::Geometry::line_string(spine).buffer(6 * MM, params);
}

void BM_BreakApartSelfCrossing5000(benchmark::State& state) {
  const auto subpaths = rosette();
  std::size_t groups = 0;
  for (auto _ : state) {
    groups = velunda::break_apart(subpaths, true).size();
    benchmark::DoNotOptimize(groups);
  }
  state.counters["groups"] = static_cast<double>(groups);
}

void BM_CenterlineLetter100mm(benchmark::State& state) {
  const geos::Geometry letter = letter_s();
  std::size_t lines = 0;
  for (auto _ : state) {
    lines = velunda::polygon_centerline(letter, 10 * MM).size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["height_mm"] = letter.bounds().height() / MM;
}

}  // namespace

BENCHMARK(BM_BreakApartSelfCrossing5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CenterlineLetter100mm)->Unit(benchmark::kMillisecond);
