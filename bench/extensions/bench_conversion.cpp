// The line conversion commands end to end (load, convert, write) on large
// selections: stroke_to_satin on 1,000 bent strokes and redwork on a grid
// of 62 lines crossing in 1,984 segments.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "extensions/redwork.hpp"
#include "extensions/stroke_to_satin.hpp"
#include "output.hpp"

namespace {

namespace fs = std::filesystem;

// Opens the root svg; write_design closes it after the paths.
const char* HEAD =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
    "xmlns:velunda='http://velunda.org/namespace' width='2000' height='2000'>";

struct Design {
  fs::path file;
  std::vector<std::string> args;
};

// Writes one path per string with ids p0, p1, ... and a matching --id argument for each, so the
// command runs on every path.
Design write_design(const fs::path& directory, const std::string& name, const std::vector<std::string>& paths) {
  Design design{directory / (name + ".svg"), {}};
  std::ofstream out(design.file);
  out << HEAD;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    out << "<path id='p" << i << "' d='" << paths[i]
        << "' style='fill:none;stroke:#335599;stroke-width:8;stroke-linejoin:miter'/>";
    design.args.push_back("--id=p" + std::to_string(i));
  }
  out << "</svg>";
  return design;
}

template <class Command>
void run(benchmark::State& state, const Design& design) {
  std::vector<std::string> args = design.args;
  // The design file goes after all the --id arguments.
  args.push_back(design.file.string());
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A fresh command each iteration, writing into memory; svg_bytes reports the last run's output
    // size.
    Command command;
    std::ostringstream out;
    command.run(args, out);
    bytes = out.str().size();
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}

void BM_StrokeToSatin1000(benchmark::State& state) {
  velunda::TemporaryDirectory directory("velunda-bench-stroke-to-satin-");
  std::vector<std::string> paths;
  for (int i = 0; i < 1000; ++i) {
    // Forty strokes per row 50 apart, rows 80 apart.
    const int x = (i % 40) * 50, y = (i / 40) * 80;
    // A bent line with a corner and a gentle curve.
    paths.push_back("M " + std::to_string(x) + "," + std::to_string(y) + " L " + std::to_string(x + 30) + "," +
                    std::to_string(y) + " L " + std::to_string(x + 30) + "," + std::to_string(y + 30) + " Q " +
                    std::to_string(x + 40) + "," + std::to_string(y + 60) + " " + std::to_string(x + 20) + "," +
                    std::to_string(y + 70));
  }
  run<velunda::StrokeToSatin>(state, write_design(directory.path(), "strokes", paths));
}

void BM_Redwork2000Segments(benchmark::State& state) {
  velunda::TemporaryDirectory directory("velunda-bench-redwork-");
  std::vector<std::string> paths;
  // With n = 31 each of the 62 lines is crossed by 31 others and cut into 32 pieces: 62 * 32 =
  // 1,984 = 2n(n + 1).
  const int n = 31;  // n horizontal and n vertical lines: 2n(n+1) segments
  for (int i = 0; i < n; ++i) {
    const std::string at = std::to_string(20 + i * 30);
    // Lines run from 0 to 40 + 30n = 970, past the last crossing line at 20 + 30 * 30 = 920, so
    // each ends in a free piece.
    paths.push_back("M 0," + at + " L " + std::to_string(40 + n * 30) + "," + at);
    paths.push_back("M " + at + ",0 L " + at + "," + std::to_string(40 + n * 30));
  }
  run<velunda::Redwork>(state, write_design(directory.path(), "grid", paths));
}

// Each benchmark runs one iteration over its whole selection.
BENCHMARK(BM_StrokeToSatin1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Redwork2000Segments)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
