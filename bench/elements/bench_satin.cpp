// Satin columns over a drawing-sized workload: 2,000 gently curved columns
// 3-8 mm wide and 20-60 mm long, each with 3-6 rungs and all three
// underlays, stitched from a fresh element (nothing memoised). Reports
// columns per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "elements/satin_column.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"

namespace {

using velunda::Point;

// Shared by the design and both benchmarks; the columns have ids satin0 to satin1999.
constexpr int COLUMNS = 2'000;

// One column in millimetres: two rails bent along a circular arc, as cubic
// curves, and straight rungs across them.
std::string column_path(std::mt19937& rng, double x0, double y0) {
  std::uniform_real_distribution<double> width_of(3, 8), length_of(20, 60), bend_of(-0.6, 0.6);
  std::uniform_int_distribution<int> rungs_of(3, 6);
  // The bend scales the arc's sag by the length: length 40 and bend 0.5 give a peak offset of 0.5
  // * 40 * 0.5 = 10 mm at t = 0.5.
  const double width = width_of(rng), length = length_of(rng), bend = bend_of(rng);
  auto centre = [&](double t) { return Point(x0 + length * t, y0 + bend * length * 0.5 * std::sin(M_PI * t)); };
  auto normal = [&](double t) {
    // A central difference of step 1e-3, clamped to [0, 1], so the ends use a one-sided
    // difference; the unit tangent turned left is the normal.
    Point tangent = centre(std::min(t + 1e-3, 1.0)) - centre(std::max(t - 1e-3, 0.0));
    return tangent.unit().rotate_left();
  };
  std::ostringstream d;
  // Each rail is five points (four straight segments) offset by half the width on its side of the
  // centre line.
  for (int side : {-1, 1}) {
    const int pieces = 4;
    for (int i = 0; i <= pieces; ++i) {
      double t = static_cast<double>(i) / pieces;
      Point p = centre(t) + normal(t) * (side * width / 2);
      d << (i == 0 ? "M " : "L ") << p.x << ',' << p.y << ' ';
    }
  }
  const int rungs = rungs_of(rng);
  for (int i = 0; i < rungs; ++i) {
    // Rungs sit at the middles of equal intervals (4 rungs: t = 0.125, 0.375, 0.625, 0.875) and
    // reach 1 mm past each rail so they cross both.
    double t = (i + 0.5) / rungs;
    Point a = centre(t) + normal(t) * (-width / 2 - 1), b = centre(t) + normal(t) * (width / 2 + 1);
    d << "M " << a.x << ',' << a.y << " L " << b.x << ',' << b.y << ' ';
  }
  return d.str();
}

std::unique_ptr<velunda::host::Document> design() {
  velunda::register_velunda_namespace();
  std::mt19937 rng(7);
  std::ostringstream body;
  // Forty columns per row 70 mm apart, with rows 20 mm apart.
  for (int i = 0; i < COLUMNS; ++i) {
    body << "<path id='satin" << i << "' d='" << column_path(rng, (i % 40) * 70.0, (i / 40) * 20.0)
         << "' style='fill:none;stroke:#204080' velunda:satin_column='true' velunda:center_walk_underlay='true' "
            "velunda:contour_underlay='true' velunda:zigzag_underlay='true'/>";
  }
  // The group scale is 96 / 25.4, the CSS pixels per millimetre, so the coordinates written in
  // millimetres land in pixels.
  return velunda::host::Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace'>"
      "<g transform='scale(3.7795275590551185)'>" +
      body.str() + "</g></svg>");
}

void BM_SatinColumns(benchmark::State& state) {
  auto document = design();
  std::vector<velunda::host::Element> nodes;
  // The id lookups happen once outside the loop; each iteration still builds a fresh SatinColumn
  // per node.
  for (int i = 0; i < COLUMNS; ++i) nodes.push_back(document->get_element_by_id("satin" + std::to_string(i)));
  std::size_t stitches = 0;
  for (auto _ : state) {
    for (const auto& node : nodes) {
      velunda::SatinColumn satin(node);
      auto groups = satin.to_stitch_groups(nullptr, nullptr);
      // Only the first group's stitches are counted, as a use of the result.
      if (!groups.empty()) stitches += groups.front().stitches.size();
    }
  }
  benchmark::DoNotOptimize(stitches);
  state.SetItemsProcessed(state.iterations() * COLUMNS);
  state.counters["columns_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * COLUMNS), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SatinColumns)->Unit(benchmark::kMillisecond);

// The same columns with the document lookups (command symbols, style,
// transforms) done before the clock runs: the stitching alone.
void BM_SatinStitchingOnly(benchmark::State& state) {
  auto document = design();
  std::size_t stitches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<velunda::SatinColumn>> satins;
    for (int i = 0; i < COLUMNS; ++i) {
      auto satin = std::make_unique<velunda::SatinColumn>(document->get_element_by_id("satin" + std::to_string(i)));
      // These calls run while the clock is paused on fresh elements, so whatever they compute is
      // in place before to_stitch_groups is timed.
      satin->commands();
      satin->lock_stitches();
      satin->color();
      satin->parse_path();
      satins.push_back(std::move(satin));
    }
    state.ResumeTiming();
    for (auto& satin : satins) {
      auto groups = satin->to_stitch_groups(nullptr, nullptr);
      if (!groups.empty()) stitches += groups.front().stitches.size();
    }
  }
  benchmark::DoNotOptimize(stitches);
  state.SetItemsProcessed(state.iterations() * COLUMNS);
  state.counters["columns_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * COLUMNS), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SatinStitchingOnly)->Unit(benchmark::kMillisecond);

}  // namespace
