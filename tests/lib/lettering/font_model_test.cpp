// The font model: font.json with its defaults and failures, variants on
// disk, glyph files that are not SVG, glyph choice, colour sorting and the
// saved lettering settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lettering/font_variant.hpp"
#include "lettering/lettering_settings.hpp"
#include "lettering/unicode.hpp"
#include "lettering_test_support.hpp"

namespace velunda::lettering {
namespace {

using testing::FontCopy;
using testing::TempDir;
using testing::write_text_file;

// The expected id "test_font" equals both the fixture folder name and the lowercased, underscored
// name, so this case does not tell those two sources apart.
TEST(FontModel, ReadsFontJsonLicenceWithByteOrderMarkAndDefaults) {
  Font font(testing::test_font_dir());
  EXPECT_EQ(font.name(), "Test Font");
  EXPECT_EQ(font.id(), "test_font");
  EXPECT_EQ(font.license(), std::optional<std::string>("Test licence\n"));
  EXPECT_EQ(font.default_glyph(), "?");
  EXPECT_DOUBLE_EQ(font.min_scale(), 0.5);
  EXPECT_EQ(font.text_direction(), "ltr");
  EXPECT_DOUBLE_EQ(font.word_spacing(), 20);
  EXPECT_FALSE(font.horiz_adv_x_default());
  EXPECT_TRUE(font.keywords() == std::vector<std::string>{"running_stitch"});

  // An empty JSON object gives every default: U+FFFD as default glyph, leading 100, max_scale 1.0,
  // auto_satin and reversible on, sortable off, and no licence, since FontCopy writes no licence
  // file.
  FontCopy bare("{}");
  Font defaults(bare.path());
  EXPECT_EQ(defaults.default_glyph(), "\uFFFD");
  EXPECT_DOUBLE_EQ(defaults.leading(), 100);
  EXPECT_TRUE(defaults.auto_satin());
  EXPECT_TRUE(defaults.reversible());
  EXPECT_FALSE(defaults.sortable());
  EXPECT_DOUBLE_EQ(defaults.max_scale(), 1.0);
  EXPECT_FALSE(defaults.license());
}

TEST(FontModel, MissingOrBrokenFontJsonIsExplainedAndLeavesAnUnnamedFont) {
  struct Case {
    std::optional<std::string> json;
    std::string message;
  };
  // Three failures: no font.json at all, text that is not JSON, and valid JSON that is an array
  // rather than an object; the last two share the "Corrupt JSON file" message.
  for (const Case& c : {Case{std::nullopt, "JSON file missing"}, Case{"{ not json", "Corrupt JSON file"},
                        Case{"[1, 2]", "Corrupt JSON file"}}) {
    TempDir dir;
    const auto path = dir.path() / "broken";
    std::filesystem::create_directories(path);
    // With json set to nullopt no file is written, which gives the missing-file case.
    if (c.json) write_text_file(path / "font.json", *c.json);
    ::testing::internal::CaptureStderr();
    // Construction does not throw; it reports on stderr, where the message also points to
    // "Generate JSON", and it leaves the font with an empty name.
    Font font(path);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(err.find("Generate JSON"), std::string::npos) << err;
    EXPECT_EQ(font.name(), "");
    ::testing::internal::CaptureStderr();
    // Passing false as the second argument silences the report for the same broken folder, so
    // nothing reaches stderr.
    Font quiet(path, false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

// Only the glyph file is invalid and font.json is valid, so the failure shows up when rendering,
// not when the Font is built.
TEST(FontModel, GlyphFileThatIsNotSvgGivesAMessageAndAFontError) {
  TempDir dir;
  const auto path = dir.path() / "bad";
  std::filesystem::create_directories(path);
  write_text_file(path / "font.json", R"({"name": "Bad"})");
  write_text_file(path / "→.svg", "this is not SVG");
  Font font(path);
  auto document = host::Document::create();
  host::Element group = document->root().add_child("svg:g");
  ::testing::internal::CaptureStderr();
  // render_text reads the variant file, prints a "cannot be read" message and then throws
  // FontError.
  EXPECT_THROW(font.render_text("A", group), FontError);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot be read"), std::string::npos);
}

// A font folder is the user's: FIFOs or a device in place of font.json, the
// licence or a glyph file are named and left out; nothing blocks on them.
TEST(FontModel, FifosAndHugeFilesInAFontFolderAreNamedAndLeftOut) {
  TempDir dir;
  const auto path = dir.path() / "fifos";
  std::filesystem::create_directories(path);
  // mkfifo makes named pipes, and opening one for reading waits for a writer, so the font code
  // must check the file type before it opens anything.
  for (const char* name : {"font.json", "LICENSE", "→.svg"}) {
    ASSERT_EQ(::mkfifo((path / name).c_str(), 0600), 0) << name;
  }
  ::testing::internal::CaptureStderr();
  // Construction has to return even though font.json and LICENSE are both FIFOs.
  Font font(path);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(font.name(), "");
  EXPECT_FALSE(font.license());
  for (const char* name : {"font.json", "LICENSE"}) {
    // Each message is the full path followed by " is not a regular file".
    EXPECT_NE(err.find((path / name).string() + " is not a regular file"), std::string::npos) << err;
  }
  auto document = host::Document::create();
  host::Element group = document->root().add_child("svg:g");
  // The glyph FIFO is no variant file at all.
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(font.render_text("A", group), FontError);
  ::testing::internal::GetCapturedStderr();

  // A glyph file beyond the size for drawings is refused before it is read.
  const auto huge = dir.path() / "huge";
  std::filesystem::create_directories(huge);
  write_text_file(huge / "font.json", R"({"name": "Huge"})");
  // resize_file pads font.json with zero bytes to 9 MiB; it is expected to be refused as too
  // large, so its JSON, including the name, is never parsed.
  std::filesystem::resize_file(huge / "font.json", 9 * 1024 * 1024);
  write_text_file(huge / "→.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  // The glyph file grows to 17 MiB; both "too large" messages are expected in the one captured
  // stream, with the glyph one raised during render_text.
  std::filesystem::resize_file(huge / "→.svg", 17 * 1024 * 1024);
  ::testing::internal::CaptureStderr();
  Font big(huge);
  EXPECT_THROW(big.render_text("A", group), FontError);
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find((huge / "font.json").string() + " is too large"), std::string::npos) << err;
  EXPECT_NE(err.find((huge / "→.svg").string() + " is too large"), std::string::npos) << err;
}

// The folder holds → as a file, ← as a folder with an SVG inside, and ↑ as a folder with only a
// text file.
TEST(FontModel, VariantsOnDisk) {
  TempDir dir;
  const auto path = dir.path() / "variants";
  std::filesystem::create_directories(path / "←");
  std::filesystem::create_directories(path / "↑");
  write_text_file(path / "font.json", R"({"name": "Variants", "default_variant": "↓"})");
  std::filesystem::copy_file(testing::test_font_dir() / "→.svg", path / "→.svg");
  std::filesystem::copy_file(testing::test_font_dir() / "→.svg", path / "←" / "letters.svg");
  write_text_file(path / "↑" / "notes.txt", "no glyphs here");
  Font font(path);
  // ↑ is left out because its folder holds no SVG; the expected order is → before ←.
  EXPECT_EQ(font.has_variants(), (std::vector<std::string>{"→", "←"}));
  // The default_variant "↓" from font.json does not exist on disk, and the result falls back to
  // "→".
  EXPECT_EQ(font.default_variant(), "→");

  TempDir empty;
  const auto none = empty.path() / "none";
  // A folder named like a variant but with no SVG in it does not count as a variant.
  std::filesystem::create_directories(none / "→");
  write_text_file(none / "font.json", R"({"name": "Nothing"})");
  Font no_variants(none);
  // A try/catch is used instead of EXPECT_THROW so that the exact text can be compared, including
  // the font name in quotes.
  try {
    no_variants.has_variants();
    FAIL() << "expected FontError";
  } catch (const FontError& e) {
    EXPECT_EQ(std::string(e.what()), "The font 'Nothing' has no variants.");
  }
}

TEST(FontModel, VariantFileTakesPrecedenceOverTheFolder) {
  FontCopy copy(R"({"name": "Both"})");
  std::filesystem::create_directories(copy.path() / "→");
  // The → folder holds a file that defines only glyph Q, alongside the copied →.svg.
  write_text_file(copy.path() / "→" / "other.svg",
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                  "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">"
                  "<g inkscape:label=\"GlyphLayer-Q\"><path d=\"M 0 0 L 1 1\"/></g></svg>");
  // FontVariant takes the font folder, the variant name and the default glyph, and is built here
  // without a Font.
  FontVariant variant(copy.path(), "→", "?");
  // A comes from →.svg and Q from the folder file is absent, which shows that the file is read and
  // the folder is not.
  EXPECT_TRUE(variant.contains("A"));
  EXPECT_FALSE(variant.contains("Q"));
  // The hidden layers of the file were loaded; the layer without paths not.
  EXPECT_FALSE(variant.contains("Z"));
}

TEST(FontModel, GlyphsAreNormalisedToTheirLeftEdge) {
  FontVariant variant(testing::test_font_dir(), "→", "?");
  const Glyph* v = variant["V"];
  ASSERT_NE(v, nullptr);
  EXPECT_DOUBLE_EQ(v->min_x, 1);
  EXPECT_DOUBLE_EQ(v->width, 10);
  // An unknown name returns the same Glyph pointer as the default glyph "?" that was passed to the
  // constructor.
  EXPECT_EQ(variant["no such glyph"], variant["?"]);
}

TEST(FontModel, NextGlyphChoice) {
  FontVariant variant(testing::test_font_dir(), "→", "?");
  const std::u32string word = to_u32("ffi");
  // Starting at position 0, the longest glyph name matching the text wins; length counts the
  // characters consumed, here all 3.
  const NextGlyph first = variant.get_next_glyph(word, 0, true);
  ASSERT_NE(first.glyph, nullptr);
  EXPECT_EQ(first.glyph->name, "ffi");
  EXPECT_EQ(first.length, 3u);
  // A combining mark keeps the binding state of the letter before it.
  const std::u32string marked = to_u32("e\u0301");
  // At index 1, the combining acute, the returned binding flag equals the one passed in: false
  // stays false and true stays true.
  EXPECT_FALSE(variant.get_next_glyph(marked, 1, false).binding);
  EXPECT_TRUE(variant.get_next_glyph(marked, 1, true).binding);
  // get_glyph returns the glyph and how many characters it covers; in "fif" no three-letter glyph
  // matches, so "fi" with length 2 is chosen.
  const auto [glyph, length] = variant.get_glyph(U'f', to_u32("fif"));
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->name, "fi");
  EXPECT_EQ(length, 2u);
}

// With sortable on and color_sort 1, output is regrouped by colour index; the test font's paths
// carry none, so everything lands in the one group "Color Group 404".
TEST(ColorSort, GroupsByIndexWithUnindexedElementsUnder404) {
  FontCopy copy(R"({"name": "Sortable", "sortable": true, "auto_satin": false, "reversible": false})");
  RenderOptions options;
  options.color_sort = 1;
  auto document = host::Document::create();
  // The namespace is registered before rendering, as RenderedText also does.
  register_velunda_namespace();
  host::Element group = document->root().add_child("svg:g");
  Font font(copy.path());
  font.render_text("AV", group, options);
  std::vector<std::string> labels;
  for (host::Element child : group.children()) labels.push_back(child.label());
  EXPECT_EQ(labels, (std::vector<std::string>{"Color Group 404"}));

  // Without sortable, the same color_sort option leaves the ordinary grouping: a single "line"
  // marker.
  FontCopy plain(R"({"name": "Plain", "auto_satin": false, "reversible": false})");
  testing::RenderedText unsorted(plain.path(), "AV", options);
  EXPECT_EQ(testing::marked(unsorted.group, "line").size(), 1u);
}

TEST(LetteringSettings, JsonBase64AndBrokenAttributes) {
  auto document = host::Document::create();
  register_velunda_namespace();
  host::Element group = document->root().add_child("svg:g");
  nlohmann::json settings = default_lettering_settings();
  settings["text"] = "Hello";
  settings["scale"] = 120;
  settings["extra"] = "kept";
  write_lettering_settings(group, settings);
  // Keys unknown to the defaults, such as "extra", survive a write and read.
  EXPECT_EQ(read_lettering_settings(group)["extra"], "kept");
  // {"text": "Old", "font": "f"} in Base64, as older documents hold it.
  group.set(LETTERING_SETTINGS_ATTRIBUTE, "eyJ0ZXh0IjogIk9sZCIsICJmb250IjogImYifQ==");
  // Keys the old value lacks are filled from the defaults, so scale reads back as 100.
  const nlohmann::json old = read_lettering_settings(group);
  EXPECT_EQ(old["text"], "Old");
  EXPECT_EQ(old["font"], "f");
  EXPECT_EQ(old["scale"], 100);
  // An attribute that cannot be parsed yields the defaults, whose text is empty, rather than an
  // exception.
  group.set(LETTERING_SETTINGS_ATTRIBUTE, "%%% not settings");
  EXPECT_EQ(read_lettering_settings(group)["text"], "");
}

}  // namespace
}  // namespace velunda::lettering
