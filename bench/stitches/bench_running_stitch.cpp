// Running stitch over a drawing-sized workload: 10,000 smooth curves of 50
// nodes each (cubic Béziers through random nodes, flattened to polylines at
// 0.1 user units), stitched at 2.5 mm with 0.2 mm tolerance. Reports
// stitches per second for the even and the random stitcher.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "stitches/running_stitch.hpp"

namespace {

using velunda::Point;

constexpr double MM = 3.7795275590551185;
constexpr int CURVES = 10'000;
constexpr int NODES = 50;
constexpr double FLATNESS = 0.1;

// Appends the cubic p0..p3 without its first point, subdivided until each
// piece is flat within FLATNESS.
void flatten_cubic(const Point& p0, const Point& p1, const Point& p2, const Point& p3,
                   std::vector<Point>& out, int depth = 0) {
  Point chord = p3 - p0;
  double len = chord.length();
  auto off_chord = [&](const Point& p) {
    return len == 0 ? p.distance(p0) : std::abs((p - p0).x * chord.y - (p - p0).y * chord.x) / len;
  };
  if (depth >= 16 || std::max(off_chord(p1), off_chord(p2)) <= FLATNESS) {
    out.push_back(p3);
    return;
  }
  Point a = (p0 + p1) * 0.5, b = (p1 + p2) * 0.5, c = (p2 + p3) * 0.5;
  Point d = (a + b) * 0.5, e = (b + c) * 0.5;
  Point m = (d + e) * 0.5;
  flatten_cubic(p0, a, d, m, out, depth + 1);
  flatten_cubic(m, e, c, p3, out, depth + 1);
}

// A smooth path through NODES random nodes about 6 mm apart (Catmull-Rom
// tangents), with the occasional sharp corner as drawings have.
std::vector<Point> make_curve(std::mt19937& rng) {
  std::uniform_real_distribution<double> turn(-1.2, 1.2);
  std::uniform_real_distribution<double> step(3 * MM, 9 * MM);
  std::vector<Point> nodes;
  Point p{0, 0};
  double heading = 0;
  for (int i = 0; i < NODES; ++i) {
    nodes.push_back(p);
    heading += turn(rng);
    p += Point(std::cos(heading), std::sin(heading)) * step(rng);
  }
  std::vector<Point> polyline = {nodes.front()};
  for (int i = 0; i + 1 < NODES; ++i) {
    bool corner = i % 7 == 6;
    Point before = nodes[std::max(i - 1, 0)];
    Point after = nodes[std::min(i + 2, NODES - 1)];
    Point t0 = corner ? Point{} : (nodes[i + 1] - before) * (1.0 / 6);
    Point t1 = (after - nodes[i]) * (1.0 / 6);
    flatten_cubic(nodes[i], nodes[i] + t0, nodes[i + 1] - t1, nodes[i + 1], polyline);
  }
  return polyline;
}

const std::vector<std::vector<Point>>& curves() {
  static const std::vector<std::vector<Point>> all = [] {
    std::mt19937 rng(20240501);
    std::vector<std::vector<Point>> result;
    result.reserve(CURVES);
    for (int i = 0; i < CURVES; ++i) result.push_back(make_curve(rng));
    return result;
  }();
  return all;
}

template <class Stitcher>
void run(benchmark::State& state, Stitcher stitcher) {
  const auto& paths = curves();
  std::size_t nodes = 0;
  for (const auto& path : paths) nodes += path.size();
  std::size_t stitches = 0;
  for (auto _ : state) {
    stitches = 0;
    for (const auto& path : paths) {
      std::vector<Point> result = stitcher(path);
      stitches += result.size();
      benchmark::DoNotOptimize(result.data());
    }
  }
  state.counters["stitches"] = static_cast<double>(stitches);
  state.counters["polyline_nodes"] = static_cast<double>(nodes);
  state.counters["stitches_per_second"] = benchmark::Counter(
      static_cast<double>(stitches) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EvenRunningStitch(benchmark::State& state) {
  run(state, [](const std::vector<Point>& path) {
    return velunda::even_running_stitch(path, 2.5 * MM, 0.2 * MM);
  });
}

void BM_RandomRunningStitch(benchmark::State& state) {
  run(state, [](const std::vector<Point>& path) {
    return velunda::random_running_stitch(path, 2.5 * MM, 0.2 * MM, 0.1, "bench");
  });
}

BENCHMARK(BM_EvenRunningStitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomRunningStitch)->Unit(benchmark::kMillisecond);

}  // namespace
