// The parameter editor's live preview on a 30-element design (ten 20 x 20 mm
// fills, ten satin columns, ten running stitches, one of the fills 60 x 60
// mm): one parameter of one element changes and the new stitch plan is
// rendered, the other elements coming from the previous rendering (memo) or
// the stitch cache. Also: how long a rendering in progress takes to stop
// after a newer change asks it to. No display needed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "exceptions.hpp"
#include "gui/params/params_model.hpp"
#include "gui/params/params_preview.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"
#include "utils/paths.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {
namespace {

namespace fs = std::filesystem;

// 1 mm = 3.7795 user units; the viewBox is in millimetres.
std::string design_svg() {
  std::ostringstream svg;
  svg << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace' "
         "width='300mm' height='300mm' viewBox='0 0 300 300'>";
  svg << "<path id='big_fill' style='fill:#3060c0' d='M 0,0 h 60 v 60 h -60 Z'/>";
  for (int i = 0; i < 9; ++i) {
    const int x = 70 + (i % 3) * 25, y = (i / 3) * 25;
    svg << "<path id='fill" << i << "' style='fill:#20a040' d='M " << x << "," << y << " h 20 v 20 h -20 Z'/>";
  }
  for (int i = 0; i < 10; ++i) {
    const int y = 80 + i * 10;
    svg << "<path id='satin" << i << "' style='fill:none;stroke:#c03020' velunda:satin_column='true' d='M 0," << y
        << " L 60," << y << " M 0," << y + 4 << " L 60," << y + 4 << "'/>";
  }
  for (int i = 0; i < 10; ++i) {
    const int y = 80 + i * 10;
    svg << "<path id='run" << i << "' style='fill:none;stroke:#202020' d='M 80," << y << " C 120," << y - 8 << " 160,"
        << y + 8 << " 200," << y << "'/>";
  }
  svg << "</svg>";
  return svg.str();
}

struct Design {
  std::unique_ptr<host::Document> document;
  // Every element sewn: fills, satin columns and running stitches.
  PreviewSnapshot snapshot;
};

Design make_design(bool use_cache) {
  static const fs::path user_dir = fs::temp_directory_path() / ("velunda_bench_params_" + std::to_string(::getpid()));
  fs::remove_all(user_dir);
  fs::create_directories(user_dir);
  set_user_dir_override(user_dir);
  global_settings().reload(user_dir / "settings.json");
  global_settings().set("cache_size", use_cache ? 100 : 0);
  register_velunda_namespace();
  Design design;
  design.document = host::Document::load_string(design_svg());
  std::map<std::string, PreviewTab> tabs;
  std::size_t position = 0;
  design.document->root().walk([&](host::Element e) {
    if (!e.is(host::Tag::Path)) return true;
    const std::string id = e.get_id();
    const char* type = id.starts_with("satin") ? SATIN_TYPE : id.starts_with("run") ? STROKE_TYPE : FILL_TYPE;
    PreviewTab& tab = tabs[type];
    tab.element_type = type;
    tab.sewn = true;
    tab.nodes.push_back(e);
    tab.positions.push_back(position++);
    return true;
  });
  for (auto& [type, tab] : tabs) design.snapshot.tabs.push_back(std::move(tab));
  return design;
}

// Edits `parameter` of the element `id` and renders the whole design after
// each edit, as the preview worker does.
void edit_one(benchmark::State& state, const char* id, const char* type, const char* parameter, double base,
              double step, bool use_cache) {
  Design design = make_design(use_cache);
  AttributeJournal journal;
  PreviewMemo memo;
  render_preview(design.snapshot, journal, &memo);
  host::Element target = design.document->get_element_by_id(id);
  const Param param{.name = parameter, .description = "", .type = "float"};
  int round = 0;
  std::size_t stitches = 0;
  for (auto _ : state) {
    ++round;
    journal.write(type, target, param, std::to_string(base + step * (round % 50) + 1e-7 * round));
    auto plan = render_preview(design.snapshot, journal, &memo);
    stitches = plan ? plan->num_stitches() : 0;
    benchmark::DoNotOptimize(stitches);
  }
  state.counters["stitches"] = static_cast<double>(stitches);
  journal.restore();
  set_user_dir_override({});
}

void BM_EditSatinZigzagSpacing(benchmark::State& state) {
  edit_one(state, "satin4", SATIN_TYPE, "zigzag_spacing_mm", 0.35, 0.002, state.range(0) != 0);
}
BENCHMARK(BM_EditSatinZigzagSpacing)->Arg(0)->Arg(1)->ArgName("stitch_cache")->Unit(benchmark::kMillisecond);

void BM_EditBigFillRowSpacing(benchmark::State& state) {
  edit_one(state, "big_fill", FILL_TYPE, "row_spacing_mm", 0.25, 0.001, state.range(0) != 0);
}
BENCHMARK(BM_EditBigFillRowSpacing)->Arg(0)->Arg(1)->ArgName("stitch_cache")->Unit(benchmark::kMillisecond);

// From the stop request to the worker leaving the rendering of the whole
// design from scratch (no memo, no cache), asked at several moments.
void BM_StaleRenderingStops(benchmark::State& state) {
  Design design = make_design(false);
  double worst = 0;
  for (auto _ : state) {
    AttributeJournal journal;
    const PreviewSnapshot& snapshot = design.snapshot;
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    std::chrono::steady_clock::time_point stopped_at;
    std::thread worker([&] {
      set_thread_stop_event(&stop);
      started = true;
      try {
        for (int i = 0; i < 100; ++i) render_preview(snapshot, journal, nullptr);
      } catch (const ExitThread&) {
      }
      stopped_at = std::chrono::steady_clock::now();
      set_thread_stop_event(nullptr);
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * (state.iterations() % 10)));
    const auto asked = std::chrono::steady_clock::now();
    stop = true;
    worker.join();
    const double latency = std::chrono::duration<double>(stopped_at - asked).count();
    worst = std::max(worst, latency);
    state.SetIterationTime(latency);
    journal.restore();
  }
  state.counters["worst_ms"] = worst * 1000;
  set_user_dir_override({});
}
BENCHMARK(BM_StaleRenderingStops)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velunda::gui
