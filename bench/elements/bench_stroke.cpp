// Stroke elements into a stitch plan: 10,000 smooth curves of 50 nodes each
// (cubic Béziers through random nodes, about 6 mm apart) in one document,
// each wrapped in a Stroke and stitched with the default 2.5 mm running
// stitch, then assembled into a plan. Reports stitches per second. Element
// construction, path parsing and flattening are part of the measurement;
// the stitch cache is not (the groups come from to_stitch_groups directly).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "elements/stroke.hpp"
#include "host/document.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "svg/tags.hpp"

namespace {

constexpr int ELEMENTS = 10'000;
constexpr int NODES = 50;

// A path through NODES random nodes in millimetres, smoothed with
// Catmull-Rom tangents, in a group scaled to millimetres.
std::string make_path(std::mt19937& rng, int index) {
  std::uniform_real_distribution<double> turn(-1.2, 1.2);
  std::uniform_real_distribution<double> step(3.0, 9.0);
  std::vector<std::pair<double, double>> nodes;
  double x = (index % 100) * 10.0, y = (index / 100) * 10.0, heading = 0.0;
  for (int i = 0; i < NODES; ++i) {
    nodes.emplace_back(x, y);
    heading += turn(rng);
    double s = step(rng);
    x += std::cos(heading) * s;
    y += std::sin(heading) * s;
  }
  std::ostringstream d;
  d.precision(6);
  d << std::fixed << "M " << nodes[0].first << "," << nodes[0].second;
  for (int i = 0; i + 1 < NODES; ++i) {
    auto before = nodes[std::max(i - 1, 0)], a = nodes[i], b = nodes[i + 1];
    auto after = nodes[std::min(i + 2, NODES - 1)];
    d << " C " << a.first + (b.first - before.first) / 6 << "," << a.second + (b.second - before.second) / 6 << " "
      << b.first - (after.first - a.first) / 6 << "," << b.second - (after.second - a.second) / 6 << " "
      << b.first << "," << b.second;
  }
  std::string colour = index % 3 == 0 ? "#ff0000" : (index % 3 == 1 ? "#00aa00" : "#0000ff");
  return "<path id='s" + std::to_string(index) + "' d='" + d.str() + "' style='fill:none;stroke:" + colour +
         ";stroke-width:0.3'/>";
}

const velunda::host::Document& design() {
  static std::unique_ptr<velunda::host::Document> document = [] {
    velunda::register_velunda_namespace();
    std::mt19937 rng(20240611);
    std::string body;
    for (int i = 0; i < ELEMENTS; ++i) body += make_path(rng, i);
    return velunda::host::Document::load_string(
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace'>"
        "<g transform='scale(3.7795275590551185)'>" +
        body + "</g></svg>");
  }();
  return *document;
}

void BM_StrokesToStitchPlan(benchmark::State& state) {
  const auto& document = design();
  std::vector<velunda::host::Element> nodes;
  for (int i = 0; i < ELEMENTS; ++i) nodes.push_back(document.get_element_by_id("s" + std::to_string(i)));
  std::size_t stitches = 0;
  for (auto _ : state) {
    std::vector<velunda::StitchGroup> groups;
    groups.reserve(ELEMENTS);
    for (const auto& node : nodes) {
      velunda::Stroke stroke(node);
      for (auto& group : stroke.to_stitch_groups(nullptr, nullptr)) groups.push_back(std::move(group));
    }
    velunda::StitchPlan plan = velunda::stitch_groups_to_stitch_plan(groups);
    stitches = plan.num_stitches();
    benchmark::DoNotOptimize(stitches);
  }
  state.counters["stitches"] = static_cast<double>(stitches);
  state.counters["stitches_per_second"] = benchmark::Counter(
      static_cast<double>(stitches) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StrokesToStitchPlan)->Unit(benchmark::kMillisecond);

}  // namespace
