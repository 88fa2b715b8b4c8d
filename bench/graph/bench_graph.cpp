// Graph hot paths on grids of point nodes the size of a large fill
// (about 100k edges): building, eulerising, Euler circuits, a walk that
// consumes edges one by one, and shortest paths.
#include <benchmark/benchmark.h>

#include <string>

#include "graph/algorithms.hpp"

namespace {

using namespace velunda::graph;

struct Pt {
  double x;
  double y;
  bool operator==(const Pt&) const = default;
};
struct EdgeData {
  double weight = 1.0;
};
using Grid = MultiGraph<Pt, NoAttributes, EdgeData, XYHash>;

Grid make_grid(int n) {
  Grid g;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      Pt p{x * 0.25, y * 0.25};
      if (x + 1 < n) g.add_edge(p, {(x + 1) * 0.25, y * 0.25}, "segment", {1.0 + (x % 3)});
      if (y + 1 < n) g.add_edge(p, {x * 0.25, (y + 1) * 0.25}, "outline", {1.0 + (y % 2)});
    }
  return g;
}

constexpr int SIDE = 224;  // 2 * 224 * 223 = 99904 edges

void BM_BuildGrid(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(make_grid(SIDE).edge_count());
}
BENCHMARK(BM_BuildGrid)->Unit(benchmark::kMillisecond);

void BM_Eulerize(benchmark::State& state) {
  Grid g = make_grid(SIDE);
  for (auto _ : state) benchmark::DoNotOptimize(eulerize(g).edge_count());
}
BENCHMARK(BM_Eulerize)->Unit(benchmark::kMillisecond);

void BM_EulerianCircuit(benchmark::State& state) {
  Grid g = eulerize(make_grid(SIDE));
  for (auto _ : state) benchmark::DoNotOptimize(eulerian_circuit(g).size());
}
BENCHMARK(BM_EulerianCircuit)->Unit(benchmark::kMillisecond);

// The stack walk of the fill router: copy the graph, then repeatedly take
// the first segment edge of the current node (else its first edge) and
// remove it.
void BM_ConsumingWalk(benchmark::State& state) {
  Grid base = eulerize(make_grid(SIDE));
  for (auto _ : state) {
    Grid g = base;
    std::vector<std::pair<Pt, std::string>> stack{{g.first_node(), ""}};
    std::size_t steps = 0;
    while (!stack.empty()) {
      Pt node = stack.back().first;
      auto edges = g.edges(node);
      auto it = edges.begin();
      if (it == edges.end()) {
        stack.pop_back();
        ++steps;
        continue;
      }
      auto chosen = *it;
      for (auto e : edges)
        if (e.key().rfind("segment", 0) == 0) {
          chosen = e;
          break;
        }
      Pt next = chosen.v();
      std::string key = chosen.key();
      g.remove_edge(node, next, key);
      stack.emplace_back(next, key);
    }
    benchmark::DoNotOptimize(steps);
  }
}
BENCHMARK(BM_ConsumingWalk)->Unit(benchmark::kMillisecond);

void BM_ShortestPathCornerToCorner(benchmark::State& state) {
  Grid g = make_grid(SIDE);
  Pt a{0, 0}, b{(SIDE - 1) * 0.25, (SIDE - 1) * 0.25};
  for (auto _ : state)
    benchmark::DoNotOptimize(shortest_path(g, a, b, [](const EdgeData& e) { return e.weight; }).size());
}
BENCHMARK(BM_ShortestPathCornerToCorner)->Unit(benchmark::kMillisecond);

void BM_ShortestPathNearby(benchmark::State& state) {
  Grid g = make_grid(SIDE);
  Pt a{25, 25}, b{26, 26.5};
  for (auto _ : state)
    benchmark::DoNotOptimize(shortest_path(g, a, b, [](const EdgeData& e) { return e.weight; }).size());
}
BENCHMARK(BM_ShortestPathNearby)->Unit(benchmark::kMicrosecond);

void BM_ConnectedComponents(benchmark::State& state) {
  Grid g = make_grid(SIDE);
  for (auto _ : state) benchmark::DoNotOptimize(connected_components(g).size());
}
BENCHMARK(BM_ConnectedComponents)->Unit(benchmark::kMillisecond);

}  // namespace
