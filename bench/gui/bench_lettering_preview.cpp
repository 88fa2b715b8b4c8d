// The lettering window's preview: one rendering of a 20-character text
// (rebuilding the lettering group and stitching it, as the preview worker
// does after a keystroke) in one of our running stitch fonts and one of
// our fill fonts, and typing the 20 characters one keystroke after the
// other into the preview worker, where each keystroke cancels the stale
// preview and the time counts until the plan of the whole text arrives.
// The typing case needs a display:
//   xvfb-run -a build/bench/gui/bench_lettering_preview
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "gui/app.hpp"
#include "gui/lettering/lettering_model.hpp"
#include "gui/preview_renderer.hpp"
#include "host/document.hpp"
#include "lettering/lettering_settings.hpp"
#include "svg/tags.hpp"

namespace velunda::gui {
namespace {

namespace fs = std::filesystem;

constexpr const char* TEXT = "Velunda lettering 20";  // 20 characters

fs::path font_dir(const char* id) {
  return fs::path(VELUNDA_SOURCE_DIR) / "fonts" / id;
}

struct Scene {
  explicit Scene(const char* font_id) : document(host::Document::create()), font(font_dir(font_id), false) {
    register_velunda_namespace();
    group = document->root().add_child("svg:g");
    settings = lettering::default_lettering_settings();
    settings["font"] = font_id;
  }
  std::optional<StitchPlan> render(const std::string& text) {
    settings["text"] = text;
    rebuild_lettering(group, font, settings);
    return stitch_nodes_below(group, 3.0, 0.1);
  }
  std::unique_ptr<host::Document> document;
  lettering::Font font;
  host::Element group;
  nlohmann::json settings;
};

void preview_once(benchmark::State& state, const char* font_id) {
  Scene scene(font_id);
  scene.render(TEXT);  // glyph files read once, as in a dialog already open
  std::size_t stitches = 0;
  for (auto _ : state) {
    const std::optional<StitchPlan> plan = scene.render(TEXT);
    stitches = plan ? plan->num_stitches() : 0;
    benchmark::DoNotOptimize(stitches);
  }
  state.counters["stitches"] = static_cast<double>(stitches);
}

void BM_PreviewRunningFont(benchmark::State& state) {
  preview_once(state, "velunda_sans_running");
}
void BM_PreviewFillFont(benchmark::State& state) {
  preview_once(state, "velunda_sans_fill");
}

// Twenty keystrokes 30 ms apart; the time is from the last keystroke to
// the arrival of the plan of the whole text.
void typing(benchmark::State& state, const char* font_id) {
  ensure_gui();
  Scene scene(font_id);
  scene.render(TEXT);
  std::mutex mutex;
  std::string requested;
  std::atomic<std::size_t> delivered_length{0};
  PreviewRenderer renderer(
      [&]() -> std::optional<StitchPlan> {
        std::string text;
        {
          std::lock_guard lock(mutex);
          text = requested;
        }
        check_stop_flag();
        std::optional<StitchPlan> plan = scene.render(text);
        if (plan)
          plan->new_color_block(ThreadColor("#000000"))
              .add_stitch(Point(static_cast<double>(text.size()), 0));
        return plan;
      },
      [&](StitchPlan plan) {
        delivered_length = static_cast<std::size_t>(plan.color_blocks.back().stitches.back().x);
      });
  const std::string text = TEXT;
  for (auto _ : state) {
    delivered_length = 0;
    for (std::size_t n = 1; n <= text.size(); ++n) {
      {
        std::lock_guard lock(mutex);
        requested = text.substr(0, n);
      }
      renderer.update();
      if (n < text.size()) process_events(30);
    }
    const auto last_key = std::chrono::steady_clock::now();
    while (delivered_length != text.size()) process_events(1);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - last_key).count());
  }
}

void BM_TypingRunningFont(benchmark::State& state) {
  typing(state, "velunda_sans_running");
}
void BM_TypingFillFont(benchmark::State& state) {
  typing(state, "velunda_sans_fill");
}

BENCHMARK(BM_PreviewRunningFont)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewFillFont)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingRunningFont)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_TypingFillFont)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
}  // namespace velunda::gui
