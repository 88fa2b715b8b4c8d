// The lettering window's model without a display: filters, the default
// font, scales, settings and presets, and rebuilding a lettering group.
#include "gui/lettering/lettering_model.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/document.hpp"
#include "lettering/letter_groups.hpp"
#include "lettering/lettering_settings.hpp"
#include "lettering/unicode.hpp"
#include "svg/tags.hpp"
#include "scratch_user_test.hpp"

namespace velunda::gui {
namespace {

namespace fs = std::filesystem;

// The same glyph fixture as the font sample tests, found from VELUNDA_SOURCE_DIR.
const fs::path TEST_FONT = fs::path(VELUNDA_SOURCE_DIR) / "tests/lib/lettering/fixtures/test_font";

class LetteringModelTest : public ScratchUserTest {
 protected:

  // A copy of the test font's glyphs with this font.json, in folder `id`.
  fs::path font(const std::string& id, const std::string& json) {
    // Each font gets its own folder under dir_/fonts, named by id. copy_file runs without
    // overwrite, so an id can be used only once per test.
    const fs::path path = dir_ / "fonts" / id;
    fs::create_directories(path);
    fs::copy_file(TEST_FONT / "→.svg", path / "→.svg");
    std::ofstream(path / "font.json") << json;
    return path;
  }

  // Loads a font from each folder in the order given and hands them all to the model, which takes
  // ownership of the unique_ptrs.
  LetteringModel model_of(const std::vector<fs::path>& paths) {
    std::vector<std::unique_ptr<lettering::Font>> fonts;
    for (const fs::path& path : paths) fonts.push_back(std::make_unique<lettering::Font>(path, false));
    return LetteringModel(std::move(fonts));
  }

};

// Returns each font's marked custom font name in list order. Every test here compares the model's
// ordering through this.
std::vector<std::string> names(const std::vector<lettering::Font*>& fonts) {
  std::vector<std::string> out;
  for (const lettering::Font* font : fonts) out.push_back(font->marked_custom_font_name());
  return out;
}

TEST_F(LetteringModelTest, FiltersBySizeGlyphsAndCategory) {
  LetteringModel model = model_of({
      font(
          "zeta",
          R"({"name": "Zeta", "size": 10, "min_scale": 1.0, "max_scale": 1.5, "keywords": ["serif"], "glyphs": ["A", "V"]})"),
      font(
          "alpha",
          R"({"name": "Alpha", "size": 5, "min_scale": 0.5, "max_scale": 2.0, "keywords": ["script"], "glyphs": ["A", "V"]})"),
  });
  // Sorted by name, whatever the folder order.
  EXPECT_EQ(names(model.filtered_fonts()), (std::vector<std::string>{"Alpha", "Zeta"}));

  // One filter run: the filters to apply, the text placed in the settings before filtering, and
  // the font names expected to survive.
  struct Case {
    FontFilters filters;
    std::string text;
    std::vector<std::string> expected;
  };
  // The reach of a font is its size × scale: Zeta covers 10–15 mm and Alpha 2.5–10 mm. So 12 mm
  // keeps Zeta alone, 10 mm keeps both and 15.01 mm keeps neither. A size of 0 keeps both fonts.
  // The boolean field limits the list to fonts holding every glyph of the text, and the string
  // field matches a keyword.
  const Case cases[] = {
      {{12, false, ""}, "", {"Zeta"}},           // 5 mm font reaches 10 mm only
      {{10, false, ""}, "", {"Alpha", "Zeta"}},  // both ends count
      {{15.01, false, ""}, "", {}},
      {{0, false, "script"}, "", {"Alpha"}},
      {{0, true, ""}, "AV\nA V", {"Alpha", "Zeta"}},  // spaces and line breaks are not glyphs
      {{0, true, ""}, "AVQ", {}},                     // the test glyphs have no Q
  };
  for (const Case& c : cases) {
    // The glyph filter reads the text from the model's settings, so the text is stored before each
    // update_filter call.
    model.settings()["text"] = c.text;
    EXPECT_EQ(names(model.update_filter(c.filters)), c.expected) << c.filters.size_mm << " " << c.text;
  }
}

TEST_F(LetteringModelTest, SizeFilterSetsTheScale) {
  LetteringModel model =
      model_of({font("f", R"({"name": "F", "size": 10, "min_scale": 1.0, "max_scale": 1.5})")});
  model.update_filter({12, false, ""});
  lettering::Font* chosen = model.choose_font(nullptr);
  ASSERT_NE(chosen, nullptr);
  // A 12 mm target on a 10 mm font gives 12 / 10 = 120%.
  EXPECT_EQ(model.settings()["scale"], 120);
  // The spinner's limits hold for any typed value.
  EXPECT_EQ(model.set_scale(400), 150);
  // set_scale clamps to the font's limits: min_scale 1.0 gives 100 and max_scale 1.5 gives 150, so
  // 10 becomes 100 and 400 becomes 150.
  EXPECT_EQ(model.set_scale(10), 100);
}

TEST_F(LetteringModelTest, ScaleLimitsAndSizeLineAvoidRoundingDown) {
  LetteringModel model =
      model_of({font("f", R"({"name": "F", "size": 12, "min_scale": 0.7, "max_scale": 2.3})")});
  const lettering::Font& f = *model.filtered_fonts().front();
  // In double arithmetic 2.3 × 100 lands just below 230, so truncating the product would give 229.
  // The expected 70 and 230 show the limits survive that.
  EXPECT_EQ(scale_limits(f), (std::pair<int, int>{70, 230}));
  const FontSizeLine line = font_size_line(f);
  EXPECT_EQ(line.height, "12.0mm");
  EXPECT_EQ(line.scale_range, "70% - 230%");
  // The heights are size × limit: 12 × 0.7 = 8.40 and 12 × 2.3 = 27.60, printed with two decimals.
  EXPECT_EQ(line.height_range, " (8.40mm - 27.60mm)");
}

TEST_F(LetteringModelTest, DefaultFontIsTheLastFontElseTheFirst) {
  LetteringModel model = model_of({font("b", R"({"name": "Bravo"})"), font("a", R"({"name": "Alpha"})")});
  // With no last_font stored, the default is the first font in name order. That is Alpha, although
  // Bravo's folder was passed first.
  EXPECT_EQ(model.default_font()->name(), "Alpha");
  global_settings().set("last_font", "Bravo");
  EXPECT_EQ(model.default_font()->name(), "Bravo");
  // Choosing stores the font in the settings and in last_font.
  model.choose_font(model.font_by_marked_name("Alpha"));
  // The settings keep the font's folder id ("a"), while last_font keeps its name ("Alpha").
  EXPECT_EQ(model.settings()["font"], "a");
  EXPECT_EQ(global_settings().get<std::string>("last_font", ""), "Alpha");
}

TEST_F(LetteringModelTest, LastFontThatIsGoneFallsBackToTheShippedDefaultBeforeTheFirst) {
  // The shipped default name is read from GlobalSettings::defaults(), so the test follows whatever
  // font name is shipped and builds a font with that name.
  const std::string shipped = GlobalSettings::defaults().at("last_font").get<std::string>();
  LetteringModel model =
      model_of({font("a", R"({"name": "Alpha"})"), font("s", nlohmann::json{{"name", shipped}}.dump())});
  global_settings().set("last_font", "A Font That Was Removed");
  // The stored last_font names no loaded font, so the shipped default wins over Alpha, even though
  // Alpha sorts first.
  EXPECT_EQ(model.default_font()->name(), shipped);
}

TEST_F(LetteringModelTest, LanguageFilterKeepsFontsThatSewTheWholeAlphabetAndInstalledFontsComeLast) {
  // A font with the Russian alphabet in both cases and one that lacks ё.
  nlohmann::json russian = nlohmann::json::array(), almost = nlohmann::json::array();
  // Builds two glyph lists in one pass over the alphabet: the full one, and one that skips ё and
  // Ё.
  for (char32_t c : std::u32string(U"абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")) {
    russian.push_back(lettering::to_utf8(c));
    if (c != U'ё' && c != U'Ё') almost.push_back(lettering::to_utf8(c));
  }
  std::vector<std::unique_ptr<lettering::Font>> fonts;
  fonts.push_back(std::make_unique<lettering::Font>(
      font("ru", nlohmann::json{{"name", "Ru"}, {"glyphs", russian}}.dump()), false));
  fonts.push_back(std::make_unique<lettering::Font>(
      font("almost", nlohmann::json{{"name", "Almost"}, {"glyphs", almost}}.dump()), false));
  // DejaVu Sans Book is taken from the system's installed fonts. Without it the assertion below
  // fails the test with a message, instead of the later checks failing in confusing ways.
  for (const lettering::InstalledFont& installed : lettering::installed_fonts()) {
    if (installed.family == "DejaVu Sans" && installed.style == "Book") {
      fonts.push_back(std::make_unique<lettering::Font>(installed, lettering::OutlineStyle::Fill));
    }
  }
  ASSERT_EQ(fonts.size(), 3u) << "DejaVu Sans Book is not installed";
  LetteringModel model(std::move(fonts));
  // Installed fonts are listed after the embroidery fonts, whatever their names.
  EXPECT_EQ(names(model.filtered_fonts()), (std::vector<std::string>{"Almost", "Ru", "DejaVu Sans Book (fill)"}));
  FontFilters filters;
  filters.language = "ru";
  // Only fonts with the whole alphabet pass the "ru" filter, so Almost, which lacks ё, is dropped.
  EXPECT_EQ(names(model.update_filter(filters)), (std::vector<std::string>{"Ru", "DejaVu Sans Book (fill)"}));
  filters.language = "ar";
  // Neither embroidery font has Arabic letters, so only the installed font is left for "ar".
  EXPECT_EQ(names(model.update_filter(filters)), (std::vector<std::string>{"DejaVu Sans Book (fill)"}));
  // Installed fonts sew capitals from 3 mm to 80 mm high.
  filters = FontFilters{};
  filters.size_mm = 99;
  // 99 mm is above the installed font's 80 mm limit, and the embroidery fonts have no size that
  // reaches it either.
  EXPECT_EQ(names(model.update_filter(filters)), std::vector<std::string>{});
  filters.size_mm = 80;
  // 80 mm itself is accepted, so the upper bound is inclusive.
  EXPECT_EQ(names(model.update_filter(filters)), (std::vector<std::string>{"DejaVu Sans Book (fill)"}));
  // Checks that the coverage line starts with "Sews: English".
  EXPECT_EQ(font_coverage_line(*model.filtered_fonts().front()).rfind("Sews: English", 0), 0u);
}

TEST_F(LetteringModelTest, SettingsFromBase64UserDefaultsAndMissingFonts) {
  // The user's global lettering defaults, stored under these names, are expected to appear in the
  // model settings as text_align and use_trim_symbols.
  global_settings().set("lettering_align_text", 2);
  global_settings().set("lettering_use_command_symbols", true);
  LetteringModel model = model_of({font("a", R"({"name": "Alpha"})")});
  auto document = host::Document::create();
  register_velunda_namespace();
  host::Element group = document->root().add_child("svg:g");

  // No settings: the user's defaults.
  EXPECT_EQ(model.load_settings(group), std::nullopt);
  EXPECT_EQ(model.settings()["text_align"], 2);
  EXPECT_EQ(model.settings()["use_trim_symbols"], true);

  // {"text": "Hi", "font": "gone", "scale": 80, "extra": 1} in Base64, as older documents keep it.
  group.set("velunda:lettering",
            "eyJ0ZXh0IjogIkhpIiwgImZvbnQiOiAiZ29uZSIsICJzY2FsZSI6IDgwLCAiZXh0cmEiOiAxfQ==");
  // When the stored font id is not among the loaded fonts, load_settings returns that id, so the
  // caller can report the missing font.
  EXPECT_EQ(model.load_settings(group), std::optional<std::string>("gone"));
  EXPECT_EQ(model.text(), "Hi");
  EXPECT_EQ(model.settings()["scale"], 80);
  // Keys the model does not know about are kept as they were read.
  EXPECT_EQ(model.settings()["extra"], 1);

  // Unreadable settings give the defaults.
  group.set("velunda:lettering", "{not json");
  // Unreadable settings fall back to the defaults, which also clears the text left over from the
  // previous load.
  EXPECT_EQ(model.load_settings(group), std::nullopt);
  EXPECT_EQ(model.text(), "");
}

TEST_F(LetteringModelTest, PresetsNeverCarryTheText) {
  LetteringModel model = model_of({font("a", R"({"name": "Alpha"})")});
  model.settings()["text"] = "typed so far";
  model.settings()["scale"] = 150;
  // preset_data leaves the text out, so saving a preset never captures what was typed.
  const nlohmann::json preset = model.preset_data();
  EXPECT_FALSE(preset.contains("text"));
  model.settings()["scale"] = 100;
  // apply_preset skips the preset's "text" key but applies every other key, including color_sort,
  // which was not set before.
  model.apply_preset({{"scale", 150}, {"text", "from the preset"}, {"color_sort", 2}});
  EXPECT_EQ(model.text(), "typed so far");
  EXPECT_EQ(model.settings()["scale"], 150);
  EXPECT_EQ(model.settings()["color_sort"], 2);
}

TEST_F(LetteringModelTest, RebuildReplacesTheContentAndStitches) {
  lettering::Font test_font(font("t", R"({"name": "Velunda Small Font", "size": 5, "min_scale": 0.5,
                                          "max_scale": 2, "horiz_adv_x_space": 20})"));
  auto document = host::Document::create();
  register_velunda_namespace();
  host::Element group = document->root().add_child("svg:g");
  // This stray path stands for a previous rendering. After the rebuild it must be gone.
  group.add_child("svg:path").set("d", "M 0 0 L 10 10");  // left over from an earlier rendering

  nlohmann::json settings = lettering::default_lettering_settings();
  settings["text"] = "AV\nVA";
  settings["scale"] = 80;
  host::Element destination = rebuild_lettering(group, test_font, settings);
  // The rebuild replaces all children of the group with the single destination group it returns.
  ASSERT_EQ(group.child_list().size(), 1u);
  EXPECT_EQ(destination.label(), "Velunda Small Font scale 80%");
  // Scale 80 becomes scale(0.8), and the label joins the font name with the percentage.
  EXPECT_EQ(destination.get("transform", ""), "scale(0.8)");
  // "AV\nVA" gives two marked lines of two glyphs each: 4 glyphs in 2 lines.
  EXPECT_EQ(lettering::marked_descendants(destination, "glyph").size(), 4u);
  EXPECT_EQ(lettering::marked_descendants(destination, "line").size(), 2u);

  // The rebuilt glyphs can be stitched, and the plan they produce has more than 10 stitches.
  const std::optional<StitchPlan> plan = stitch_nodes_below(group, 3.0, 0.1);
  ASSERT_TRUE(plan.has_value());
  EXPECT_GT(plan->num_stitches(), 10u);

  settings["scale"] = 100;
  // The scale is written with one decimal, so 100 becomes "scale(1.0)", not "scale(1)".
  EXPECT_EQ(rebuild_lettering(group, test_font, settings).get("transform", ""), "scale(1.0)");
  settings["text"] = "";
  rebuild_lettering(group, test_font, settings);
  // An empty text leaves nothing to stitch below the group, so no plan is returned.
  EXPECT_FALSE(stitch_nodes_below(group, 3.0, 0.1).has_value());
}

TEST_F(LetteringModelTest, FontWithoutVariantFailsAndLeavesAnEmptyDestination) {
  // The font folder has a font.json but no glyph drawing, so the font has no variant to render
  // with.
  const fs::path path = dir_ / "fonts" / "empty";
  fs::create_directories(path);
  std::ofstream(path / "font.json") << R"({"name": "Empty"})";
  lettering::Font empty(path, false);
  auto document = host::Document::create();
  host::Element group = document->root().add_child("svg:g");
  nlohmann::json settings = lettering::default_lettering_settings();
  settings["text"] = "A";
  // rebuild_lettering throws FontError for a font without a variant.
  EXPECT_THROW(rebuild_lettering(group, empty, settings), FontError);
  ASSERT_EQ(group.child_list().size(), 1u);
  // The old content has already been replaced by an empty destination group by the time the error
  // is thrown.
  EXPECT_TRUE(group.child_list().front().child_list().empty());
}

}  // namespace
}  // namespace velunda::gui
