// Every font shipped in fonts/ sets the pangram at its smallest and largest
// scale without a validation error, and the stitched result exports to DST
// and reads back.
#include <gtest/gtest.h>

#include <filesystem>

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
    for (const auto& [arrow, variant] : font.variants()) {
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
