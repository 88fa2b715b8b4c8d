// The simulator on a 200,000-stitch plan: opening it up to the first frame,
// one playback frame at full speed, and scrubbing to a random stitch. Needs
// a display: xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/gui/bench_simulator
#include <benchmark/benchmark.h>
#include <wx/frame.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "gui/app.hpp"
#include "gui/simulator/simulator_window.hpp"
#include "utils/paths.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {
namespace {

// big_plan splits this total into ten blocks of STITCHES / 10 = 20000 stitches.
constexpr int STITCHES = 200000;

// Ten colours of satin-like zig-zags over a 150 x 100 mm design, with a trim
// and a jump between the colours.
const StitchPlan& big_plan() {
  // The plan is built on the first call and then shared by all three benchmarks. Each benchmark
  // makes that first call before its loop, so building the plan is never timed.
  static const StitchPlan plan = [] {
    StitchPlan p;
    const int per_block = STITCHES / 10;
    for (int b = 0; b < 10; ++b) {
      ColorBlock& block = p.new_color_block(ThreadColor(std::array<double, 3>{25.0 * b, 255.0 - 20 * b, 90.0}));
      // Each block holds the jump stitch, per_block - 1 zig-zag stitches and the trim, so
      // per_block + 1 entries are reserved.
      block.stitches.reserve(per_block + 1);
      block.add_stitch(Point(0, b * 38.0), StitchOptions{.jump = true});
      for (int i = 1; i < per_block; ++i) {
        // t goes from 0 towards 1, and row = floor(t * 40) gives 40 rows. For example, i = 10000
        // gives t = 0.5 and row 20, so along = 0 and y = b * 38 + 18.
        const double t = static_cast<double>(i) / per_block;
        const double row = std::floor(t * 40);
        const double along = (t * 40 - row) * 560;
        // Odd stitches sit 3 units lower than even ones, which makes the zig-zag.
        block.add_stitch(Point(along, b * 38.0 + row * 0.9 + (i % 2) * 3.0));
      }
      block.add_stitch(StitchOptions{.trim = true});
    }
    return p;
  }();
  return plan;
}

void start() {
  // The static initialiser runs the lambda once per process. The GUI and a temporary user
  // directory with its settings are set up before any window exists.
  static bool started = [] {
    ensure_gui();
    const auto dir = std::filesystem::temp_directory_path() / "velunda_bench_simulator";
    std::filesystem::create_directories(dir);
    set_user_dir_override(dir);
    global_settings().reload(dir / "settings.json");
    return true;
  }();
  (void)started;
}

// Creates, sizes and shows a window, then processes events before the caller loads a plan.
SimulatorWindow* open_window() {
  auto* window = new SimulatorWindow(nullptr, wxSize(1200, 800));
  window->SetSize(1200, 800);
  window->Show();
  process_events(100);
  return window;
}

void BM_OpenToFirstFrame(benchmark::State& state) {
  start();
  const StitchPlan& plan = big_plan();
  // The timed part is construction, showing, loading the plan and forced repaints of the drawing
  // panel and the window. Destroying the window and processing its events happen with the timing
  // paused.
  for (auto _ : state) {
    auto* window = new SimulatorWindow(nullptr, wxSize(1200, 800));
    window->SetSize(1200, 800);
    window->Show();
    window->load(plan);
    window->panel().drawing().Update();
    window->Update();
    state.PauseTiming();
    window->Destroy();
    process_events(50);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlaybackFrameAtFullSpeed(benchmark::State& state) {
  start();
  SimulatorWindow* window = open_window();
  window->load(big_plan());
  DrawingPanel& drawing = window->panel().drawing();
  // Playback is stopped and the cursor set to stitch 1, so only the loop below moves it.
  drawing.stop();
  drawing.set_current_stitch(1);
  // Adaptive speed plays the design in 5 seconds: one frame's stitches.
  const double per_frame = STITCHES / 5.0 / FRAMES_PER_SECOND;
  double stitch = 1;
  for (auto _ : state) {
    stitch += per_frame;
    // Past the last stitch, the cursor wraps back to stitch 1 with the timing paused.
    if (stitch > STITCHES) {
      state.PauseTiming();
      stitch = 1;
      drawing.set_current_stitch(1);
      drawing.Update();
      state.ResumeTiming();
    }
    drawing.set_current_stitch(stitch);
    drawing.Update();
  }
  // painted is the panel's own frame count. frames_per_second is the iteration count reported as a
  // rate over the elapsed time.
  state.counters["painted"] = static_cast<double>(drawing.frames_painted());
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
  window->Destroy();
  process_events(50);
}
BENCHMARK(BM_PlaybackFrameAtFullSpeed)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ScrubToRandomStitch(benchmark::State& state) {
  start();
  SimulatorWindow* window = open_window();
  window->load(big_plan());
  DrawingPanel& drawing = window->panel().drawing();
  drawing.stop();
  drawing.Update();
  // Snapshots are built before the loop, so that work stays out of the scrubbing times.
  drawing.build_snapshots();
  // The fixed seed makes every run scrub the same sequence of stitches, each drawn from 1 to
  // STITCHES inclusive.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> any(1, STITCHES);
  for (auto _ : state) {
    // The jump goes through the controls' slider handler, followed by a repaint.
    window->panel().controls().slider_changed(static_cast<std::size_t>(any(random)));
    drawing.Update();
  }
  window->Destroy();
  process_events(50);
}
BENCHMARK(BM_ScrubToRandomStitch)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
}  // namespace velunda::gui
