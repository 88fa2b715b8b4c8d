// Lettering: laying out and stitching a 40-character line in one of our
// fill fonts and in one of our running stitch fonts (layout, element
// discovery, stitching without the stitch cache, plan assembly), a
// 20-character line in an installed outline font sewn as fill, on its
// first use (font file opened, glyphs converted) and on later previews, and
// batch lettering of 100 names into DST files (the whole command, archive
// included), and font.json generated from a font with a large kerning
// table. The fonts are the ones under fonts/ of this checkout.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "elements/discovery.hpp"
#include "extensions/batch_lettering.hpp"
#include "extensions/lettering_generate_json.hpp"
#include "host/document.hpp"
#include "lettering/font.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "svg/tags.hpp"
#include "utils/paths.hpp"

namespace {

namespace fs = std::filesystem;
using velunda::lettering::Font;

constexpr const char* LINE = "Embroidered lettering for 40 characters!";  // 40 characters

fs::path font_dir(const char* id) { return fs::path(VELUNDA_SOURCE_DIR) / "fonts" / id; }

std::size_t stitch_text(Font& font, const char* text) {
  auto document = velunda::host::Document::create();
  velunda::register_velunda_namespace();
  velunda::host::Element group = document->root().add_child("svg:g");
  font.render_text(text, group);
  velunda::ElementList elements = velunda::nodes_to_elements(velunda::iterate_nodes(document->root()));
  std::vector<velunda::StitchGroup> groups;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const velunda::StitchGroup* last = groups.empty() ? nullptr : &groups.back();
    const velunda::EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
    for (velunda::StitchGroup& g : elements[i]->to_stitch_groups(last, next)) groups.push_back(std::move(g));
  }
  return velunda::stitch_groups_to_stitch_plan(groups, 3.0, 0.1).num_stitches();
}

constexpr const char* LINE_20 = "Velunda lettering 20";  // 20 characters

const velunda::lettering::InstalledFont& dejavu_sans_bold() {
  for (const auto& font : velunda::lettering::installed_fonts()) {
    if (font.family == "DejaVu Sans" && font.style == "Bold") return font;
  }
  throw std::runtime_error("DejaVu Sans Bold is not installed");
}

void BM_InstalledFontFirstUse20(benchmark::State& state) {
  std::size_t stitches = 0;
  for (auto _ : state) {
    velunda::lettering::forget_outline_sources();
    Font font(dejavu_sans_bold(), velunda::lettering::OutlineStyle::Fill);
    stitches = stitch_text(font, LINE_20);
    benchmark::DoNotOptimize(stitches);
  }
  state.counters["stitches"] = static_cast<double>(stitches);
}

void BM_InstalledFontPreview20(benchmark::State& state) {
  Font font(dejavu_sans_bold(), velunda::lettering::OutlineStyle::Fill);
  stitch_text(font, LINE_20);  // converted once, as in a dialog already open
  std::size_t stitches = 0;
  for (auto _ : state) {
    stitches = stitch_text(font, LINE_20);
    benchmark::DoNotOptimize(stitches);
  }
  state.counters["stitches"] = static_cast<double>(stitches);
}

void stitch_line(benchmark::State& state, const char* font_id) {
  Font font(font_dir(font_id));
  std::size_t stitches = 0;
  for (auto _ : state) {
    auto document = velunda::host::Document::create();
    velunda::register_velunda_namespace();
    velunda::host::Element group = document->root().add_child("svg:g");
    font.render_text(LINE, group);
    velunda::ElementList elements = velunda::nodes_to_elements(velunda::iterate_nodes(document->root()));
    std::vector<velunda::StitchGroup> groups;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const velunda::StitchGroup* last = groups.empty() ? nullptr : &groups.back();
      const velunda::EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
      for (velunda::StitchGroup& g : elements[i]->to_stitch_groups(last, next)) groups.push_back(std::move(g));
    }
    const velunda::StitchPlan plan = velunda::stitch_groups_to_stitch_plan(groups, 3.0, 0.1);
    stitches = plan.num_stitches();
    benchmark::DoNotOptimize(stitches);
  }
  state.counters["stitches"] = static_cast<double>(stitches);
}

void BM_FillFontLine(benchmark::State& state) { stitch_line(state, "velunda_sans_fill"); }
void BM_RunningFontLine(benchmark::State& state) { stitch_line(state, "velunda_sans_running"); }

void BM_BatchLettering100Names(benchmark::State& state) {
  const fs::path work = fs::temp_directory_path() / "velunda-bench-lettering";
  fs::create_directories(work);
  velunda::set_user_dir_override(work / "user");
  const fs::path input = work / "in.svg";
  std::ofstream(input) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" height=\"100mm\" "
                          "viewBox=\"0 0 200 100\"/>";
  static const char* FIRST[] = {"Anna", "Ben", "Clara", "David", "Emma", "Felix", "Greta", "Hugo", "Ida", "Jonas"};
  static const char* LAST[] = {"Meier", "Schmidt", "Novak", "Rossi", "Dubois", "Jensen", "Kowal", "Silva",
                               "Moreau", "Berg"};
  std::string names;
  for (int i = 0; i < 100; ++i) names += std::string(i ? "," : "") + FIRST[i % 10] + " " + LAST[i / 10];
  std::size_t bytes = 0;
  for (auto _ : state) {
    velunda::BatchLettering command;
    std::ostringstream out;
    command.run({"--text=" + names, "--separator=,", "--font=Velunda Sans Running", "--file-formats=dst",
                 input.string()},
                out);
    bytes = out.str().size();
  }
  state.counters["archive_bytes"] = static_cast<double>(bytes);
  velunda::set_user_dir_override({});
  fs::remove_all(work);
}

// lettering_generate_json on an SVG font whose one kerning class pair of
// 440 x 440 glyphs gives 193,600 pairs, just under the most a font.json
// holds: writing the pairs must grow with their number, not its square.
void BM_GenerateJsonKerningClasses(benchmark::State& state) {
  const fs::path work = fs::temp_directory_path() / "velunda-bench-generate-json";
  fs::create_directories(work);
  std::string names;
  for (int i = 0; i < 440; ++i) names += (i ? "," : "") + std::string("g") + std::to_string(i);
  const fs::path font = work / "font.svg";
  std::ofstream(font) << "<svg xmlns='http://www.w3.org/2000/svg'><defs><font horiz-adv-x='500'>"
                         "<font-face units-per-em='1000'/><hkern g1='"
                      << names << "' g2='" << names << "' k='5'/></font></defs></svg>";
  for (auto _ : state) {
    velunda::LetteringGenerateJson command;
    std::ostringstream out;
    command.run({"--font-name=Bench", "--font-file=" + font.string(), font.string()}, out);
  }
  state.counters["json_bytes"] = static_cast<double>(fs::file_size(work / "font.json"));
  fs::remove_all(work);
}

BENCHMARK(BM_FillFontLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunningFontLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstalledFontFirstUse20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstalledFontPreview20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchLettering100Names)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GenerateJsonKerningClasses)->Unit(benchmark::kMillisecond);

}  // namespace
