// The font description editor's model: legacy kerning, advances, combine
// indices, writing font.json (and refusing to overwrite one it cannot
// read), and the preview of a pair between a text before and after.
#include "gui/edit_json/font_json_model.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "exceptions.hpp"
#include "host/document.hpp"
#include "lettering/letter_groups.hpp"

namespace velunda::gui {
namespace {

namespace fs = std::filesystem;

// Only its →.svg is copied, so each test's font directory starts with a single glyph file beside
// font.json.
const fs::path TEST_FONT = fs::path(VELUNDA_SOURCE_DIR) / "tests/lib/lettering/fixtures/test_font";

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FontJsonModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named by process id and test name so concurrent processes and tests never share files; wiped
    // first in case an earlier crashed run left it behind.
    dir_ = fs::temp_directory_path() / ("velunda_font_json_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "font");
    fs::copy_file(TEST_FONT / "→.svg", dir_ / "font" / "→.svg");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path json() const { return dir_ / "font" / "font.json"; }
  // Writes text verbatim as font.json, even when it is not valid JSON, then loads the font from
  // that directory.
  std::unique_ptr<lettering::Font> font(const std::string& text) {
    std::ofstream(json()) << text;
    return std::make_unique<lettering::Font>(dir_ / "font", false);
  }
  fs::path dir_;
};

TEST(FontJsonHelpers, LegacyKerningAndCombineIndices) {
  // Keys of two or more characters keep their first two, spaced (ffi becomes f f), and
  // one-character keys are dropped; Ǆ shows characters are counted, not bytes.
  EXPECT_EQ(convert_legacy_kerning({{"AV", 2}, {"X", 1}, {"Ǆab", 4}}),
            (std::map<std::string, double>{{"A V", 2}, {"Ǆ a", 4}}));
  // Spaced keys anywhere: nothing is converted.
  EXPECT_EQ(convert_legacy_kerning({{"A V", 2}, {"VA", 1}}),
            (std::map<std::string, double>{{"A V", 2}, {"VA", 1}}));
  struct Case {
    std::string text;
    std::optional<std::vector<int>> expected;
  };
  const Case cases[] = {{"1, 2,3", std::vector<int>{1, 2, 3}},
                        {"", std::vector<int>{}},
                        {"  ", std::vector<int>{}},
                        {"1, x", std::nullopt},
                        {"1,,2", std::nullopt},
                        {"1.5", std::nullopt}};
  // Comma-separated integers with optional spaces; blank text gives an empty list, while any empty
  // item, fraction or text rejects the whole input.
  for (const Case& c : cases) EXPECT_EQ(parse_combine_indices(c.text), c.expected) << c.text;
}

TEST_F(FontJsonModelTest, LegacyKerningIsShownAndWrittenSpaced) {
  // Unspaced legacy keys are converted on load; unknown_key checks that write keeps keys the
  // editor does not model.
  auto f = font(R"({"name": "Legacy", "kerning_pairs": {"AV": 3, "ffi": 1}, "unknown_key": [1, 2]})");
  FontJsonModel model(*f);
  EXPECT_EQ(model.kerning("A V"), 3);
  EXPECT_EQ(model.kerning("f f"), 1);
  const std::vector<std::string> rows = model.kerning_rows("A");
  EXPECT_NE(std::find(rows.begin(), rows.end(), "A V"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "A A"), rows.end());  // a glyph also pairs with itself
  // A new pair is added, and the written file holds it beside both converted legacy pairs.
  model.set_kerning("V A", -2);
  model.write();
  const nlohmann::json written = nlohmann::json::parse(slurp(json()));
  EXPECT_EQ(written["kerning_pairs"], (nlohmann::json{{"A V", 3}, {"f f", 1}, {"V A", -2}}));
  EXPECT_EQ(written["unknown_key"], (nlohmann::json{1, 2}));  // what the editor does not know stays
  EXPECT_TRUE(std::is_sorted(written["glyphs"].begin(), written["glyphs"].end()));
  EXPECT_NE(slurp(json()).find("\n    \"name\": \"Legacy\""), std::string::npos);  // 4-space indentation
}

TEST_F(FontJsonModelTest, DefaultAdvanceZeroIsWrittenAsNull) {
  // A's advance equals the default 30, so A counts as using the default; V's 25 is its own.
  auto f = font(R"({"name": "Adv", "horiz_adv_x_default": 30, "horiz_adv_x": {"A": 30, "V": 25}})");
  FontJsonModel model(*f);
  EXPECT_TRUE(model.uses_default_advance("A"));
  EXPECT_FALSE(model.uses_default_advance("V"));
  // Glyphs on the default follow it; V keeps its own.
  model.set_default_advance(40);
  EXPECT_EQ(model.advance("A"), 40);
  EXPECT_EQ(model.advance("V"), 25);
  // A default of 0 is written as null, and A, being on the default, is left out of horiz_adv_x.
  model.set_default_advance(0);
  model.write();
  const nlohmann::json written = nlohmann::json::parse(slurp(json()));
  EXPECT_TRUE(written["horiz_adv_x_default"].is_null());
  EXPECT_EQ(written["horiz_adv_x"], (nlohmann::json{{"V", 25}}));
}

TEST_F(FontJsonModelTest, CombineIndicesRejectsNonNumbers) {
  auto f = font(R"({"name": "C", "combine_at_sort_indices": [4]})");
  FontJsonModel model(*f);
  // A rejected text leaves the stored [4] unchanged; an empty text is accepted and stores an empty
  // array.
  EXPECT_FALSE(model.set_combine_indices("1, x"));
  EXPECT_EQ(model.values()["combine_at_sort_indices"], (nlohmann::json{4}));
  EXPECT_TRUE(model.set_combine_indices(""));
  EXPECT_EQ(model.values()["combine_at_sort_indices"], nlohmann::json::array());
}

TEST_F(FontJsonModelTest, UnreadableOrMissingFileIsNeverOverwritten) {
  // Truncated JSON: the file exists, so file_state reports Ok, yet write refuses and leaves its
  // bytes unchanged.
  auto f = font(R"({"name": "Broken", )");
  FontJsonModel model(*f);
  model.values()["name"] = "Edited";
  EXPECT_EQ(model.file_state(), FontFileState::Ok);
  try {
    model.write();
    ADD_FAILURE() << "a broken font.json was overwritten";
  } catch (const VelundaException& error) {
    EXPECT_NE(std::string(error.what()).find("Could not read json file"), std::string::npos);
  }
  EXPECT_EQ(slurp(json()), R"({"name": "Broken", )");
  fs::remove(json());
  // Once the file is removed, write throws again rather than creating one.
  EXPECT_EQ(model.file_state(), FontFileState::Missing);
  EXPECT_THROW(model.write(), VelundaException);
  EXPECT_FALSE(fs::exists(json()));
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "font"), fs::directory_iterator()), 1);
}

TEST_F(FontJsonModelTest, PreviewShowsThePairBetweenTheTexts) {
  // With a space advance set, before A, pair A V and after e give four glyphs: V at index 2 and e
  // at 3.
  auto f = font(R"({"name": "P", "horiz_adv_x_space": 20})");
  FontJsonModel model(*f);
  auto document = host::Document::create();
  host::Element layer = document->root().add_child("svg:g");
  model.render_preview(layer, "A", "A V", "e");
  const std::vector<host::Element> glyphs = lettering::marked_descendants(layer, "glyph");
  ASSERT_EQ(glyphs.size(), 4u);
  const std::string before = glyphs[2].get("transform", "");
  const double last_left = glyphs[3].bounding_box().left();
  model.set_kerning("A V", 5);
  model.render_preview(layer, "A", "A V", "e");
  const std::vector<host::Element> kerned = lettering::marked_descendants(layer, "glyph");
  ASSERT_EQ(kerned.size(), 4u);
  EXPECT_NE(kerned[2].get("transform", ""), before);  // V moved closer
  // A kerning of 5 pulls V and everything after it left by 5 units.
  EXPECT_NEAR(kerned[3].bounding_box().left(), last_left - 5, 1e-6);
  // "f fi": the names are placed as they are, not read as "ffi".
  model.render_preview(layer, "", "f fi", "");
  std::vector<std::string> labels;
  for (host::Element glyph : lettering::marked_descendants(layer, "glyph")) labels.push_back(glyph.label());
  EXPECT_EQ(labels, (std::vector<std::string>{"GlyphLayer-f", "GlyphLayer-fi"}));
}

}  // namespace
}  // namespace velunda::gui
