// Exporting a whole design to DST in-process, as Inkscape's save dialog
// runs it: n small fills (rounded rectangles a few millimetres wide, with
// underlay) and n strokes (short curves) in a layer, each object with an
// id, with the stitch cache on and empty. Doubling n should at most double
// the time: the per-object lookups (commands, markers, cache keys) must not
// walk the whole document. Reports seconds and stitches per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "extensions/entry.hpp"
#include "extensions/output.hpp"
#include "utils/cache.hpp"
#include "utils/paths.hpp"
#include "utils/settings.hpp"

namespace {

namespace fs = std::filesystem;

// The design with `count` fills and `count` strokes on a 200 mm wide grid;
// `salt` shifts every coordinate so that no run finds another's stitches
// in the cache.
std::string make_design(int count, int salt) {
  std::mt19937 rng(20261215 + salt);
  std::uniform_real_distribution<double> size(2.0, 6.0);
  std::ostringstream svg;
  svg.precision(6);
  svg << std::fixed
      << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
         "xmlns:velunda='http://velunda.org/namespace' width='200mm' height='2000mm' viewBox='0 0 200 2000'>"
         "<g id='layer1' inkscape:groupmode='layer' inkscape:label='Layer 1'>";
  const double shift = salt * 0.001;
  for (int i = 0; i < count; ++i) {
    const double x = (i % 25) * 8.0 + shift, y = (i / 25) * 4.0 + shift;
    const double w = size(rng), h = size(rng) / 2.0;
    const char* colour = i % 3 == 0 ? "#cc2200" : (i % 3 == 1 ? "#2266cc" : "#22aa44");
    svg << "<rect id='f" << i << "' x='" << x << "' y='" << y << "' width='" << w << "' height='" << h
        << "' rx='0.5' style='fill:" << colour << ";stroke:none'/>";
    svg << "<path id='s" << i << "' d='M " << x << "," << y + 3.0 << " C " << x + 2 << "," << y + 2.0 << " "
        << x + 4 << "," << y + 4.0 << " " << x + 7 << "," << y + 3.0
        << "' style='fill:none;stroke:#000000;stroke-width:0.3'/>";
  }
  svg << "</g></svg>";
  return svg.str();
}

void BM_ExportDesign(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fs::path dir = fs::temp_directory_path() / ("velunda-bench-export-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  velunda::set_user_dir_override(dir / "user");
  velunda::global_settings().reload(dir / "user" / "settings.json");
  static int salt = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path design = dir / ("design-" + std::to_string(count) + ".svg");
    std::ofstream(design) << make_design(count, ++salt);
    // Every run starts with an empty stitch cache, as a first export does.
    velunda::get_stitch_plan_cache().clear();
    state.ResumeTiming();
    velunda::Output output;
    std::string out;
    int status = velunda::run_command_handled(output, {"--format=dst", design.string()}, out);
    if (status != 0 || out.empty()) state.SkipWithError("the export failed");
    bytes = out.size();
  }
  state.counters["fills+strokes"] = 2.0 * count;
  state.counters["dst_bytes"] = static_cast<double>(bytes);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

// 455 dense fills (30 mm squares at 0.1 mm rows) that together pass the
// design limit of three million stitches: the export must refuse from the
// elements' estimates, before stitching (target: well under a second).
std::string make_oversized_design() {
  std::ostringstream svg;
  svg << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace' "
         "width='1000mm' height='700mm' viewBox='0 0 1000 700'>";
  for (int i = 0; i < 455; ++i) {
    svg << "<rect id='f" << i << "' x='" << (i % 30) * 32 << "' y='" << (i / 30) * 32
        << "' width='30' height='30' style='fill:#884422' velunda:row_spacing_mm='0.1' "
           "velunda:max_stitch_length_mm='0.5'/>";
  }
  svg << "</svg>";
  return svg.str();
}

void BM_RefuseOversizedDesign(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("velunda-bench-refuse-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  velunda::set_user_dir_override(dir / "user");
  velunda::global_settings().reload(dir / "user" / "settings.json");
  const fs::path design = dir / "oversized.svg";
  std::ofstream(design) << make_oversized_design();
  for (auto _ : state) {
    velunda::get_stitch_plan_cache().clear();
    velunda::Output output;
    std::string out;
    velunda::run_command_handled(output, {"--format=dst", design.string()}, out);
    if (!out.empty()) state.SkipWithError("the oversized design was written");
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

BENCHMARK(BM_RefuseOversizedDesign)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration each: a run of 10,000 objects takes seconds.
BENCHMARK(BM_ExportDesign)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
