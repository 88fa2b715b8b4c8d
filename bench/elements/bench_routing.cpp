// Automatic routing and ripple stitch on drawing-sized workloads:
// - auto-run over a generated street map of 500 strokes (a jittered grid of
//   streets, each block side one stroke with a few bends, some missing);
// - auto-satin over 200 satin columns (short bars in rows, every second one
//   with a stem touching it);
// - a 40-line ripple of a 200-node path.
// The document is rebuilt outside the timing for every routing run, since
// routing replaces the objects it routes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "elements/auto_route.hpp"
#include "elements/auto_satin.hpp"
#include "elements/ripple_stitch.hpp"
#include "elements/satin_column.hpp"
#include "elements/stroke.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"

namespace {

using velunda::Point;

// Opens the root svg and a group with id 'layer'; every caller closes both with "</g></svg>".
std::string head() {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
         "xmlns:velunda='http://velunda.org/namespace' width='2000' height='2000'><g id='layer'>";
}

// Writes at most `strokes` street sides; the 17 x 17 grid offers 2 * 17 * 16 = 544 sides, each
// kept with a 95% chance, so about 517 survive and 500 is normally reached, but fewer can come
// out.
std::string street_map(int strokes) {
  // A fixed seed gives the same map on every run, so timings compare across runs.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-6, 6), bend(-4, 4), keep(0, 1);
  const int n = 17;  // 17 x 17 crossings give 544 block sides
  const double spacing = 60;
  std::vector<std::vector<Point>> crossing(n, std::vector<Point>(n));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) crossing[i][j] = Point(i * spacing + jitter(rng), j * spacing + jitter(rng));
  }
  std::ostringstream out;
  out << head();
  int count = 0;
  // Each side is a polyline from a to b through three points at its quarters, each pushed sideways
  // by up to 4 units along the side's normal; ids s0, s1, ... follow the order written.
  auto side = [&](Point a, Point b) {
    out << "<path id='s" << count << "' style='fill:none;stroke:#000000' d='M " << a.x << "," << a.y;
    for (int k = 1; k < 4; ++k) {
      Point p = a + (b - a) * (k / 4.0) + (b - a).unit().rotate_left() * bend(rng);
      out << " L " << p.x << "," << p.y;
    }
    out << " L " << b.x << "," << b.y << "'/>";
    ++count;
  };
  // count is tested in both loops and again before the vertical side, so the output stops at
  // exactly `strokes` sides.
  for (int i = 0; i < n && count < strokes; ++i) {
    for (int j = 0; j < n && count < strokes; ++j) {
      // A horizontal side joins crossing i to i + 1; the last column and row have no neighbour and
      // are skipped.
      if (i + 1 < n && keep(rng) < 0.95) side(crossing[i][j], crossing[i + 1][j]);
      if (j + 1 < n && count < strokes && keep(rng) < 0.95) side(crossing[i][j], crossing[i][j + 1]);
    }
  }
  out << "</g></svg>";
  return out.str();
}

// Writes exactly `columns` satin paths, ten per row 150 apart with rows 120 apart; each bar has
// two rails 14 apart and one rung at x + 10 that reaches 3 beyond both rails.
std::string satins(int columns) {
  std::ostringstream out;
  out << head();
  int count = 0;
  for (int row = 0; count < columns; ++row) {
    for (int col = 0; col < 10 && count < columns; ++col) {
      const double x = col * 150.0, y = row * 120.0;
      // A bar 100 wide and 14 high.
      out << "<path id='b" << count << "' velunda:satin_column='true' style='fill:none;stroke:#0000ff' d='M " << x
          << "," << y << " L " << x + 100 << "," << y << " M " << x << "," << y + 14 << " L " << x + 100 << ","
          << y + 14 << " M " << x + 10 << "," << y - 3 << " L " << x + 10 << "," << y + 17 << "'/>";
      ++count;
      // Even columns add a stem whose rails start on the bar's lower rail at y + 14, so it touches
      // the bar; stems use the same counter, so 200 columns come out as 133 bars and 67 stems.
      if (count < columns && col % 2 == 0) {
        // A stem down from the bar's middle.
        out << "<path id='t" << count << "' velunda:satin_column='true' style='fill:none;stroke:#0000ff' d='M "
            << x + 43 << "," << y + 14 << " L " << x + 43 << "," << y + 90 << " M " << x + 57 << "," << y + 14
            << " L " << x + 57 << "," << y + 90 << " M " << x + 40 << "," << y + 50 << " L " << x + 60 << ","
            << y + 50 << "'/>";
        ++count;
      }
    }
  }
  out << "</g></svg>";
  return out.str();
}

void BM_AutoRunStreetMap(benchmark::State& state) {
  velunda::register_velunda_namespace();
  const std::string svg = street_map(500);
  for (auto _ : state) {
    state.PauseTiming();
    auto document = velunda::host::Document::load_string(svg);
    // The unique_ptrs own the elements and the pointer vector is a non-owning view for autorun, so
    // both must live until the call returns.
    std::vector<std::unique_ptr<velunda::Stroke>> strokes;
    std::vector<const velunda::Stroke*> pointers;
    // Every path in the freshly loaded document is wrapped, in document order.
    for (auto node : document->xpath("//svg:path")) {
      strokes.push_back(std::make_unique<velunda::Stroke>(node));
      pointers.push_back(strokes.back().get());
    }
    state.ResumeTiming();
    auto created = velunda::autorun(pointers, velunda::AutoRunOptions{});
    benchmark::DoNotOptimize(created.size());
    // Counters are overwritten on each iteration; with Iterations(1) they hold the single run's
    // sizes.
    state.counters["strokes"] = static_cast<double>(pointers.size());
    state.counters["new_strokes"] = static_cast<double>(created.size());
  }
}
BENCHMARK(BM_AutoRunStreetMap)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AutoSatin200(benchmark::State& state) {
  velunda::register_velunda_namespace();
  const std::string svg = satins(200);
  for (auto _ : state) {
    state.PauseTiming();
    auto document = velunda::host::Document::load_string(svg);
    std::vector<std::unique_ptr<velunda::SatinColumn>> columns;
    std::vector<const velunda::EmbroideryElement*> pointers;
    for (auto node : document->xpath("//svg:path")) {
      columns.push_back(std::make_unique<velunda::SatinColumn>(node));
      pointers.push_back(columns.back().get());
    }
    state.ResumeTiming();
    auto created = velunda::auto_satin(pointers, velunda::AutoSatinOptions{});
    benchmark::DoNotOptimize(created.size());
    state.counters["satins"] = static_cast<double>(pointers.size());
    state.counters["new_elements"] = static_cast<double>(created.size());
  }
}
BENCHMARK(BM_AutoSatin200)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Ripple40Lines200Nodes(benchmark::State& state) {
  velunda::register_velunda_namespace();
  std::ostringstream d;
  d << "M 0,0";
  // 200 nodes 2 units apart in x, with y following a sine of amplitude 20.
  for (int i = 1; i < 200; ++i) d << " L " << i * 2.0 << "," << 20.0 * std::sin(i * 0.15);
  const std::string svg = head() + "<path id='r' d='" + d.str() +
                          "' style='fill:none;stroke:#000000' velunda:stroke_method='ripple_stitch' "
                          "velunda:line_count='40'/></g></svg>";
  // Loaded once outside the loop: only the Stroke is rebuilt per iteration, so element
  // construction is timed along with the ripple.
  auto document = velunda::host::Document::load_string(svg);
  for (auto _ : state) {
    velunda::Stroke stroke(document->get_element_by_id("r"));
    auto stitches = velunda::ripple_stitch(stroke);
    benchmark::DoNotOptimize(stitches.data());
    state.counters["stitches"] = static_cast<double>(stitches.size());
  }
}
// No fixed iteration count, so the library chooses how many runs to time.
BENCHMARK(BM_Ripple40Lines200Nodes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
