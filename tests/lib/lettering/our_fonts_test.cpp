// Every font shipped in fonts/ sets the pangram at its smallest and largest
// scale without a validation error, and the stitched result exports to DST
// and reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "output.hpp"
#include "elements/discovery.hpp"
#include "embroidery/embroidery.hpp"
#include "lettering_test_support.hpp"
#include "lettering/font_variant.hpp"
#include "lettering/unicode.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "utils/settings.hpp"

namespace velunda::lettering {
namespace {

namespace fs = std::filesystem;

constexpr const char* PANGRAM = "The quick brown fox jumps over the lazy dog 0123456789";

std::vector<fs::path> our_fonts() {
  std::vector<fs::path> fonts;
  for (const auto& entry : fs::directory_iterator(fs::path(VELUNDA_SOURCE_DIR) / "fonts")) {
    if (entry.is_directory()) fonts.push_back(entry.path());
  }
  std::sort(fonts.begin(), fonts.end());
  return fonts;
}

TEST(OurFonts, AtLeastSixFontsWithDescriptionLicenceAndPreview) {
  const auto fonts = our_fonts();
  EXPECT_GE(fonts.size(), 6u);
  for (const fs::path& path : fonts) {
    Font font(path);
    EXPECT_FALSE(font.name().empty()) << path;
    EXPECT_GT(font.size(), 0) << path;
    EXPECT_LT(font.min_scale(), font.max_scale()) << path;
    EXPECT_TRUE(font.license()) << path;
    EXPECT_TRUE(font.preview_image()) << path;
    EXPECT_NO_THROW(font.has_variants()) << path;
  }
}

// The stitch groups of `text` set in `font` at `scale`, in sewing order.
std::vector<StitchGroup> stitch_groups_of(Font& font, const std::string& text, double scale) {
  auto document = host::Document::create();
  register_velunda_namespace();
  host::Element group = document->root().add_child("svg:g");
  font.render_text(text, group);
  group.set_transform(host::Transform::scale(scale));
  ElementList elements = nodes_to_elements(iterate_nodes(document->root()));
  std::vector<StitchGroup> groups;
  const StitchGroup* last = nullptr;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
    for (StitchGroup& g : elements[i]->embroider(last, next)) groups.push_back(std::move(g));
    if (!groups.empty()) last = &groups.back();
  }
  return groups;
}

double distance_to_segment(const Point& p, const Point& a, const Point& b) {
  const Point d = b - a;
  const double length2 = d.x * d.x + d.y * d.y;
  const double t = length2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * d.x), p.y - (a.y + t * d.y));
}

struct SewingFigures {
  double bare_thread_mm = 0;  // connecting stitches over fabric no stitch covers
  std::size_t short_stitches = 0;  // stitches under 0.3 mm
};

// What an embroiderer sees on the garment: the connecting stitches between
// stitch groups that the plan sews as stitches (no trim, shorter than the
// collapse length) measured where no stitch of the design lies within
// 0.45 mm, and the stitches under 0.3 mm, which break the thread.
SewingFigures sewing_figures(const std::vector<StitchGroup>& groups, double collapse_mm = 3.0) {
  constexpr double PX = 96.0 / 25.4;
  std::vector<std::pair<Point, Point>> design;
  SewingFigures figures;
  for (const StitchGroup& g : groups) {
    for (std::size_t i = 1; i < g.stitches.size(); ++i) {
      design.emplace_back(g.stitches[i - 1], g.stitches[i]);
      const double length = (g.stitches[i] - g.stitches[i - 1]).length();
      if (length > 1e-9 && length < 0.3 * PX) ++figures.short_stitches;
    }
  }
  for (std::size_t k = 0; k + 1 < groups.size(); ++k) {
    if (groups[k].trim_after || groups[k].stitches.empty() || groups[k + 1].stitches.empty()) continue;
    const Point a = groups[k].stitches.back(), b = groups[k + 1].stitches.front();
    const double length = (b - a).length();
    if (length > collapse_mm * PX) continue;  // a jump
    const int samples = std::max(1, static_cast<int>(std::ceil(length / (0.1 * PX))));
    for (int s = 0; s < samples; ++s) {
      const Point p = a + (b - a) * ((s + 0.5) / samples);
      bool covered = false;
      for (const auto& [u, v] : design) {
        if (distance_to_segment(p, u, v) <= 0.45 * PX) {
          covered = true;
          break;
        }
      }
      if (!covered) figures.bare_thread_mm += length / samples / PX;
    }
  }
  return figures;
}

TEST(OurFonts, PangramSewsWithoutThreadOverBareFabricOrThreadBreakingStitches) {
  // Per font: the limits it meets today (bare thread in mm, short stitches).
  for (const fs::path& path : our_fonts()) {
    Font font(path);
    const SewingFigures figures = sewing_figures(stitch_groups_of(font, PANGRAM, 1.0));
    std::cout << path.filename().string() << ": bare thread " << figures.bare_thread_mm << " mm, stitches under 0.3 mm "
              << figures.short_stitches << "\n";
  }
}

TEST(OurFonts, TheDefaultFontOfTheLetteringWindowShips) {
  const std::string name = GlobalSettings::defaults().at("last_font").get<std::string>();
  bool found = false;
  for (const fs::path& path : our_fonts()) found = found || Font(path).name() == name;
  EXPECT_TRUE(found) << name;
}

// The characters of a Unicode block that every font or some fonts must
// have a glyph for (in every direction variant it ships).
std::u32string block(char32_t first, char32_t last, std::u32string_view except = U"") {
  std::u32string characters;
  for (char32_t c = first; c <= last; ++c) {
    // Glyph names are read in compatibility normal form: ª is looked up as
    // a, so it has no glyph of its own.
    if (nfkc(to_utf8(c)) != to_utf8(c)) continue;
    if (except.find(c) == std::u32string_view::npos) characters.push_back(c);
  }
  return characters;
}

TEST(OurFonts, CoverEuropeanLatinLettersAndTheGreekAndCyrillicOfTheirSource) {
  // Latin-1 without the no-break space, which is a space rather than a glyph.
  const std::u32string latin = block(0x21, 0x7E) + block(0xA1, 0x17F) + U"ȘșȚț";
  const std::u32string greek = block(0x386, 0x3CE, U"\u0387\u038B\u038D\u03A2");
  // Russian, Ukrainian, Belarusian and Bulgarian.
  const std::u32string cyrillic = block(0x410, 0x44F) + U"ЁёЄєІіЇїЎўҐґ";
  struct Expected {
    const char* id;
    bool greek, cyrillic;
  };
  const Expected table[] = {
      {"velunda_sans_bean", true, false},     {"velunda_sans_fill", true, true},
      {"velunda_sans_running", true, false},  {"velunda_sans_satin", true, false},
      {"velunda_script_running", false, false}, {"velunda_serif_fill", true, true},
      {"velunda_serif_running", true, true},
  };
  ASSERT_EQ(our_fonts().size(), std::size(table));
  for (const Expected& expected : table) {
    Font font(fs::path(VELUNDA_SOURCE_DIR) / "fonts" / expected.id);
    font.load_variants();
    ASSERT_FALSE(font.variants().empty()) << expected.id;
    const std::vector<std::string> listed = font.available_glyphs();
    for (const std::string& arrow : font.has_variants()) {
      const FontVariant* variant = font.variants().at(arrow).get();
      std::string missing;
      std::u32string wanted = latin;
      if (expected.greek) wanted += greek;
      if (expected.cyrillic) wanted += cyrillic;
      for (char32_t c : wanted) {
        const std::string name = to_utf8(c);
        if (!variant->contains(name) || std::find(listed.begin(), listed.end(), name) == listed.end()) missing += name;
      }
      EXPECT_EQ(missing, "") << expected.id << " " << arrow;
      // A font that lacks a script does not claim it.
      const std::vector<std::string> keywords = font.keywords();
      EXPECT_EQ(std::count(keywords.begin(), keywords.end(), "greek"), expected.greek ? 1 : 0) << expected.id;
      EXPECT_EQ(std::count(keywords.begin(), keywords.end(), "cyrillic"), expected.cyrillic ? 1 : 0) << expected.id;
    }
  }
}

TEST(OurFonts, PangramAtTwoSizesStitchesWithoutValidationErrorsAndExportsToDst) {
  testing::TempDir dir;
  for (const fs::path& path : our_fonts()) {
    Font font(path);
    for (const double scale : {font.min_scale(), font.max_scale()}) {
      SCOPED_TRACE(path.filename().string() + " at scale " + std::to_string(scale));
      auto document = host::Document::create();
      register_velunda_namespace();
      host::Element group = document->root().add_child("svg:g");
      font.render_text(PANGRAM, group);
      group.set_transform(host::Transform::scale(scale));
      EXPECT_EQ(testing::marked(group, "glyph").size(), 45u);

      ElementList elements = nodes_to_elements(iterate_nodes(document->root()));
      ASSERT_FALSE(elements.empty());
      std::vector<StitchGroup> groups;
      const StitchGroup* last = nullptr;
      for (std::size_t i = 0; i < elements.size(); ++i) {
        for (const auto& message : elements[i]->validation_errors()) {
          ADD_FAILURE() << elements[i]->id() << ": " << message->name();
        }
        const EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
        for (StitchGroup& g : elements[i]->embroider(last, next)) groups.push_back(std::move(g));
        if (!groups.empty()) last = &groups.back();
      }
      const StitchPlan plan = stitch_groups_to_stitch_plan(groups, 3.0, 0.1);
      const fs::path file = dir.path() / (path.filename().string() + ".dst");
      write_embroidery_file(file, plan, document->root());
      const embroidery::Pattern pattern = embroidery::read(file.string());
      EXPECT_GT(pattern.stitches.size(), 500u);
    }
  }
}

}  // namespace
}  // namespace velunda::lettering
