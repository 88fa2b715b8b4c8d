// The fill methods beside auto-fill, each on the 100 x 100 mm square and the
// 150 mm disc with 40 holes at the element's default settings (rows 0.25 mm
// apart, 3 mm stitches, 2.5 mm running stitch): contour (inner to outer and
// double spiral), circular, guided (a sine guide across the shape), meander
// (the Hilbert tile) and a two-stop linear gradient, with the plain
// auto-fill top layer for comparison. Reports milliseconds per fill and
// the stitch count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "bench_shapes.hpp"
#include "stitches/auto_fill.hpp"
#include "stitches/circular_fill.hpp"
#include "stitches/contour_fill.hpp"
#include "stitches/guided_fill.hpp"
#include "stitches/linear_gradient_fill.hpp"
#include "stitches/meander_fill.hpp"
#include "tiles.hpp"
#include "utils/geometry.hpp"

namespace {

using namespace velunda;
using velunda::bench::MM;

// Both shapes are built on the first call and then shared by every benchmark. Any argument other
// than 0 selects the holed disc, so Arg(0) is the square and Arg(1) the disc.
const geos::Geometry& shape_of(int which) {
  static const geos::Geometry square = velunda::bench::square();
  static const geos::Geometry disc = velunda::bench::holed_disc();
  return which == 0 ? square : disc;
}

// Times one fill of the shape chosen by the benchmark argument. The callable returns a stitch
// count; only the last iteration's count is kept for the counter, and the label names the shape in
// the output.
template <class Fill>
void run(benchmark::State& state, Fill fill) {
  const geos::Geometry& shape = shape_of(static_cast<int>(state.range(0)));
  std::size_t stitches = 0;
  for (auto _ : state) {
    // DoNotOptimize on the count stops the compiler from discarding a fill whose result would
    // otherwise go unused.
    stitches = fill(shape);
    benchmark::DoNotOptimize(stitches);
  }
  state.counters["stitches"] = static_cast<double>(stitches);
  state.SetLabel(state.range(0) == 0 ? "square" : "holed disc");
}

void BM_AutoFillTop(benchmark::State& state) {
  // Default parameters give the plain top layer with no underlay, which is the baseline for the
  // other fills.
  run(state, [](const geos::Geometry& shape) { return auto_fill(shape, AutoFillParams{}).size(); });
}

// One body serves both contour strategies. The shape is offset with the 0.25 mm spacing and
// stitched at 3 mm from the origin. The offsetting happens inside the timed lambda, so its cost
// counts in every run.
void contour(benchmark::State& state, ContourStrategy strategy) {
  run(state, [strategy](const geos::Geometry& shape) {
    ContourTree tree = offset_polygon(shape, 0.25 * MM, 1, true);
    ContourStitchParams params;
    params.stitch_length = 3 * MM;
    params.starting_point = Point(0, 0);
    // Any strategy other than DoubleSpiral falls through to inner_to_outer.
    if (strategy == ContourStrategy::DoubleSpiral) return double_spiral(tree, params).size();
    return inner_to_outer(tree, shape, 0.25 * MM, 0.0, false, params).size();
  });
}
void BM_ContourInnerToOuter(benchmark::State& state) { contour(state, ContourStrategy::InnerToOuter); }
void BM_ContourDoubleSpiral(benchmark::State& state) { contour(state, ContourStrategy::DoubleSpiral); }

void BM_CircularFill(benchmark::State& state) {
  run(state, [](const geos::Geometry& shape) {
    CircularFillParams params;
    // The target is the shape's centroid: the middle of the square, and for the disc a point near
    // its centre that the holes shift slightly.
    params.target = from_geos_point(shape.centroid());
    return circular_fill(shape, params).size();
  });
}

void BM_GuidedFill(benchmark::State& state) {
  run(state, [](const geos::Geometry& shape) {
    // The guide is a sine wave sampled every 2 user units along x and centred on the vertical
    // middle of the bounds. Its amplitude is 10 mm and its period 50 mm, so the 100 mm square gets
    // two full waves and the 150 mm disc three.
    geos::Bounds b = shape.bounds();
    std::vector<Point> guide;
    for (double x = b.minx; x <= b.maxx; x += 2.0) {
      guide.emplace_back(x, (b.miny + b.maxy) / 2 + 10 * MM * std::sin(2 * std::numbers::pi * (x - b.minx) / (50 * MM)));
    }
    return guided_fill(shape, guide, GuidedFillParams{}).size();
  });
}

void BM_MeanderFill(benchmark::State& state) {
  // As a static, the tile is loaded once, before the timing starts, so only graph building, path
  // generation and post-processing are timed.
  static const Tile tile = load_tile(std::filesystem::path(VELUNDA_SOURCE_DIR) / "tiles" / "hilbert");
  run(state, [](const geos::Geometry& shape) {
    MeanderGraph graph = tile.to_graph(shape, {1.0, 1.0}, 0.0);
    ensure_connected(graph);
    auto [start, end] = meander_end_nodes(graph, shape, std::nullopt, std::nullopt);
    UniformFloats rng = iter_uniform_floats("bench", "meander-fill", 0);
    std::vector<Point> path = generate_meander_path(std::move(graph), start, end, rng);
    return meander_post_process(path, shape, MeanderStitchParams{}).size();
  });
}

void BM_LinearGradientFill(benchmark::State& state) {
  run(state, [](const geos::Geometry& shape) {
    geos::Bounds b = shape.bounds();
    // The gradient runs from red at the low corner of the bounds to blue at the opposite corner.
    // The row angle follows that diagonal; both shapes have square bounds, so it is pi/4.
    GradientSpec gradient{{b.minx, b.miny}, {b.maxx, b.maxy}, {0.0, 1.0}, {"#ff0000", "#0000ff"}};
    LinearGradientParams params;
    params.angle = std::atan2(b.height(), b.width());
    std::size_t count = 0;
    // The stitches of every returned section are summed into one count.
    for (const auto& section : linear_gradient_fill(shape, gradient, params)) count += section.stitches.size();
    return count;
  });
}

// Each fill is registered for both shapes: argument 0 is the square and 1 the disc.
BENCHMARK(BM_AutoFillTop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContourInnerToOuter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContourDoubleSpiral)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CircularFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuidedFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeanderFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearGradientFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
