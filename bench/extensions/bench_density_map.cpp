// The density map of a 190,000-stitch design: the neighbour counts alone,
// and the whole command (load, stitch plan, counts, 190,000 dots, output).
// Targets: the whole command under one second, the output under 5 MB.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "extensions/density_map.hpp"
#include "utils/units.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int ROWS = 190;
constexpr int STITCHES_PER_ROW = 1000;

// Rows 0.2 mm apart with stitches every 0.3 mm, shifted per row: dense
// enough that most penetrations are red or yellow.
std::vector<velunda::Point> row_points(int row) {
  std::vector<velunda::Point> points;
  const double mm = velunda::PIXELS_PER_MM;
  for (int i = 0; i < STITCHES_PER_ROW; ++i) points.emplace_back((i * 0.3 + (row % 3) * 0.1) * mm, row * 0.2 * mm);
  return points;
}

void BM_DensityLevels(benchmark::State& state) {
  std::vector<velunda::Point> points;
  for (int row = 0; row < ROWS; ++row) {
    auto r = row_points(row);
    points.insert(points.end(), r.begin(), r.end());
  }
  velunda::DensitySettings settings;
  settings.density_radius_red = settings.density_radius_yellow = 0.5 * velunda::PIXELS_PER_MM;
  for (auto _ : state) benchmark::DoNotOptimize(velunda::density_levels(points, settings));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_DensityLevels)->Unit(benchmark::kMillisecond);

// Manual-stitch rows: the plan holds exactly the drawn points (and a jump
// per row), so the stitching itself costs little next to the map.
fs::path write_design() {
  std::ostringstream svg;
  svg << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
         "xmlns:velunda='http://velunda.org/namespace' width='400mm' height='100mm' viewBox='0 0 1512 378'>"
         "<metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>"
         "<g id='layer1' inkscape:groupmode='layer'>";
  for (int row = 0; row < ROWS; ++row) {
    svg << "<path id='row" << row << "' style='fill:none;stroke:#336699' velunda:stroke_method='manual_stitch' d='M";
    for (const velunda::Point& p : row_points(row)) svg << ' ' << p.x << ',' << p.y;
    svg << "'/>";
  }
  svg << "</g></svg>";
  const fs::path file = fs::temp_directory_path() / ("velunda-density-" + std::to_string(::getpid()) + ".svg");
  std::ofstream(file) << svg.str();
  return file;
}

void BM_DensityMapCommand(benchmark::State& state) {
  const fs::path design = write_design();
  std::size_t written = 0;
  for (auto _ : state) {
    velunda::DensityMap command;
    std::ostringstream out;
    command.run({design.string()}, out);
    written = out.str().size();
  }
  fs::remove(design);
  state.counters["output_MB"] = static_cast<double>(written) / 1e6;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * ROWS * STITCHES_PER_ROW);
}
BENCHMARK(BM_DensityMapCommand)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
