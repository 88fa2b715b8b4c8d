// The tartan as separate SVG elements on a 100 x 80 mm shape with two
// holes: the time to generate the group, and the jumps of sewing it
// against those of the single tartan fill element (counters "jumps" and
// "fill_jumps"), for legacy and auto-fill bands.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "elements/discovery.hpp"
#include "extensions/tartan.hpp"
#include "host/document.hpp"
#include "stitch_plan/stitch_plan.hpp"

namespace velunda {
namespace {

namespace fs = std::filesystem;

// The shape under test is one path with the id blob: a closed outer curve followed by two closed
// arc subpaths. Every run selects it with --id=blob.
const char* DESIGN =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
    "xmlns:velunda='http://velunda.org/namespace' width='200mm' height='160mm' viewBox='0 0 200 160'>"
    "<path id='blob' style='fill:#3a6fd8' d='M 50,40 C 90,20 130,30 150,60 C 160,90 140,120 100,118 "
    "C 60,120 40,100 50,40 Z M 70,60 a 10,8 0 1 0 20,0 a 10,8 0 1 0 -20,0 Z "
    "M 115,80 a 8,12 0 1 0 16,0 a 8,12 0 1 0 -16,0 Z'/></svg>";
// This palette argument is passed unchanged to both the baseline run and the timed runs, so the
// two jump counts come from the same palette.
const char* PALETTE = "--palette=(#0b2a6f)/8.0 (#1d7a2e)6.0 (#ffdf3a)1.0 (#b01010)/4.0";

// Appends the file as the last argument, runs a fresh Tartan command and returns everything it
// wrote to the stream. Because args is taken by value, the caller's vector stays unchanged.
std::string run_tartan(const fs::path& file, std::vector<std::string> args) {
  args.push_back(file.string());
  Tartan command;
  std::ostringstream out;
  command.run(args, out);
  return out.str();
}

// Loads the SVG text and turns its nodes into elements in document order. Each element is
// embroidered with the previous group and the next element, and the jump count comes from the
// assembled plan.
std::size_t jumps_of(const std::string& svg) {
  auto document = host::Document::load_string(svg);
  ElementList elements = nodes_to_elements(iterate_nodes(document->root()));
  std::vector<StitchGroup> groups;
  std::optional<StitchGroup> last;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // For the last element, next is null.
    const EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
    // last holds its own copy of the newest group. A pointer into groups would be invalidated when
    // push_back reallocates.
    for (StitchGroup& group : elements[i]->embroider(last ? &*last : nullptr, next)) {
      // The copy has to come before the move, or last would hold a moved-from group.
      last = group;
      groups.push_back(std::move(group));
    }
  }
  return stitch_groups_to_stitch_plan(groups).num_jumps();
}

void BM_TartanSeparateElements(benchmark::State& state, const char* stitch_type) {
  // The file name is fixed. The file is written once per benchmark and removed at the end.
  const fs::path file = fs::temp_directory_path() / "velunda_bench_tartan_svg.svg";
  std::ofstream(file) << DESIGN;
  // The baseline runs once, outside the timing: the command without --output=svg and with fill
  // underlay off, sewn to count its jumps.
  const std::size_t fill_jumps = jumps_of(run_tartan(file, {"--id=blob", PALETTE, "--fill_underlay=false"}));
  std::string svg;
  // Only generating the SVG is timed. svg keeps the last iteration's output so its jumps can be
  // counted after the loop.
  for (auto _ : state) {
    svg = run_tartan(file, {"--id=blob", PALETTE, "--output=svg", std::string("--stitch_type=") + stitch_type});
    benchmark::DoNotOptimize(svg);
  }
  // Counting the jumps happens after the loop, so it is never part of the timing.
  state.counters["jumps"] = static_cast<double>(jumps_of(svg));
  state.counters["fill_jumps"] = static_cast<double>(fill_jumps);
  fs::remove(file);
}
// The captured string becomes the value of --stitch_type.
BENCHMARK_CAPTURE(BM_TartanSeparateElements, legacy_fill, "legacy_fill")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Each case runs 3 iterations and reports in milliseconds.
BENCHMARK_CAPTURE(BM_TartanSeparateElements, auto_fill, "auto_fill")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velunda
