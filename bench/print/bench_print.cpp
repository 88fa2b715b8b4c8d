// The print report of a 50,000-stitch, 12-colour design: everything the
// command does before the browser can show the page (palette matching, the
// simple drawings of the overview and each block, and the page itself; the
// target is well under 2 s), and the realistic drawings that the page asks
// for when the user switches to them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "print/report.hpp"
#include "print/report_page.hpp"
#include "threads/catalog.hpp"

namespace velunda {
namespace {

// 12 blocks of fill-like rows, 50,000 stitches in all, over about 100 x 80 mm.
StitchPlan large_plan() {
  static const char* colors[] = {"#c8102e", "#1e3a8a", "#2e7d32", "#f59f00", "#6a1b9a", "#00838f",
                                 "#5d4037", "#ef6c00", "#283593", "#9e9d24", "#ad1457", "#37474f"};
  constexpr int blocks = 12;
  constexpr int stitches_per_block = 50000 / blocks + 1;
  StitchPlan plan;
  for (int b = 0; b < blocks; ++b) {
    ColorBlock& block = plan.new_color_block(ThreadColor(colors[b]));
    const double top = b * 25.0;
    block.add_stitch(Point(0, top), StitchOptions{.jump = true});
    for (int i = 1; i < stitches_per_block; ++i) {
      const int row = i / 60;
      const int column = i % 60;
      const double x = (row % 2 == 0 ? column : 59 - column) * 6.3;
      block.add_stitch(Point(x, top + row * 0.35 + std::sin(i * 0.1)));
    }
    block.add_stitch(StitchOptions{.trim = true});
  }
  return plan;
}

void BM_PrintReportData(benchmark::State& state) {
  const StitchPlan plan = large_plan();
  const ThreadCatalog catalog(std::vector<std::filesystem::path>{development_palettes_dir()});
  ReportPageContext context;
  context.templates_dir = std::filesystem::path(VELUNDA_SOURCE_DIR) / "print" / "templates";
  context.date = "2026/01/01";
  std::size_t page_bytes = 0;
  for (auto _ : state) {
    ReportData report = build_report_data(plan, catalog, std::string("Velunda Studio Basics"));
    const std::string page = render_report_page(report, context);
    page_bytes = page.size();
    benchmark::DoNotOptimize(page.data());
    // The realistic drawings come later; they are not part of the page.
    state.PauseTiming();
    report.realistic.wait();
    state.ResumeTiming();
  }
  state.counters["stitches"] = static_cast<double>(plan.num_stitches());
  state.counters["page_bytes"] = static_cast<double>(page_bytes);
}
BENCHMARK(BM_PrintReportData)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velunda

namespace velunda {
namespace {

void BM_PrintDrawings(benchmark::State& state) {
  const StitchPlan plan = large_plan();
  for (auto _ : state) {
    ReportSvgs svgs = render_report_svgs(plan, state.range(0) != 0);
    benchmark::DoNotOptimize(svgs.overview.data());
  }
}
BENCHMARK(BM_PrintDrawings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace velunda
