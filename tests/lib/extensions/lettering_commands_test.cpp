// The lettering commands run in-process: batch lettering (texts, file
// names, formats, option checks, the archive) and the font maintenance
// commands.
#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "embroidery/embroidery.hpp"
#include "export_test_support.hpp"
#include "extensions/batch_lettering.hpp"
#include "extensions/lettering_custom_font_dir.hpp"
#include "extensions/lettering_force_lock_stitches.hpp"
#include "extensions/lettering_generate_json.hpp"
#include "extensions/lettering_remove_kerning.hpp"
#include "extensions/lettering_set_color_sort_index.hpp"
#include "extensions/lettering_svg_font_to_layers.hpp"
#include "extensions/letters_to_font.hpp"
#include "host/document.hpp"
#include "lettering/font.hpp"
#include "utils/paths.hpp"

namespace velunda {
namespace {

using testing::fixture;
using testing::run_in_process;
using testing::slurp;
namespace fs = std::filesystem;

// A unique temporary folder for each instance, named after the process id and a counter shared by
// all instances. It is removed with its contents when the object goes out of scope.
class ScratchDir {
 public:
  ScratchDir() {
    // Atomic, so instances built at the same time still get distinct numbers.
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("velunda-lettering-cmd-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    // The error_code overload of remove_all reports failure through `error` instead of throwing
    // from the destructor.
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Binary mode writes the text byte for byte, with no newline translation. An existing file is
// truncated.
void write(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The entries of a ZIP archive held in memory: name -> bytes.
std::map<std::string, std::string> unzip(const std::string& bytes) {
  std::map<std::string, std::string> entries;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  // If opening fails, the source still belongs to the caller and is freed here. Once the archive
  // is open it owns the source, and zip_close releases both.
  if (archive == nullptr) {
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return entries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    // The buffer is sized from the entry's stat before zip_fread fills it.
    std::string data(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    // A later entry with the same name would replace an earlier one.
    entries[stat.name] = data;
  }
  zip_close(archive);
  zip_error_fini(&error);
  return entries;
}

// A blank 200 x 100 mm document, for commands that only need some document to run on.
const char* EMPTY_SVG =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" height=\"100mm\" viewBox=\"0 0 200 100\"/>";

TEST(BatchLettering, TextsAndFileNames) {
  // "\\n" in the C++ literal is a backslash followed by n, not a newline. With no separator given,
  // that two-character sequence splits the texts.
  EXPECT_EQ(batch_texts("Tom\\nAnn", ""), (std::vector<std::string>{"Tom", "Ann"}));
  // An empty text between two separators is kept as its own entry, so the texts after it keep
  // their positions.
  EXPECT_EQ(batch_texts("A;;B", ";"), (std::vector<std::string>{"A", "", "B"}));
  // The index is padded to three digits. The examples show only plain ASCII letters kept, at most
  // seven of them: "Anna-Lena" loses the hyphen and becomes "AnnaLen".
  EXPECT_EQ(batch_file_name(2, "Anna-Lena", "pes"), "002-AnnaLen.pes");
  EXPECT_EQ(batch_file_name(0, "\u00c5s\u00e9", "dst"), "000-s.dst");
  // When no character survives, the hyphen is left out as well: "007.dst".
  EXPECT_EQ(batch_file_name(7, "\u00c9\u00c9", "dst"), "007.dst");
  // Path syntax never reaches a name.
  EXPECT_EQ(batch_file_name(1, "../../etc/passwd", "dst"), "001-etcpass.dst");
  EXPECT_EQ(batch_file_name(3, "a/b\\c:d*?\"<>|", "dst"), "003-abcd.dst");
}

TEST(BatchLettering, ArchiveHoldsOneReadableFilePerTextAndFormat) {
  ScratchDir dir;
  write(dir.path() / "in.svg", EMPTY_SVG);
  BatchLettering command;
  // The texts are "Tom", "" and "../Ann". The empty one makes no files but still uses index 1, so
  // Ann is numbered 002. Of the formats, "DST" matches regardless of case, " pes" is trimmed and
  // "xyz" is dropped. That gives 2 texts x 2 formats = 4 entries.
  const auto result = run_in_process(command, {"--text=Tom;;../Ann", "--separator=;", "--font=Velunda Sans Running",
                                               "--file-formats=DST, pes,xyz", (dir.path() / "in.svg").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto entries = unzip(result.out);
  std::vector<std::string> names;
  for (const auto& [name, data] : entries) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"000-Tom.dst", "000-Tom.pes", "002-Ann.dst", "002-Ann.pes"}));
  for (const auto& [name, data] : entries) {
    // Each entry is written to disk and read back with the embroidery reader. More than 50
    // stitches shows a real design, not an empty or broken file.
    const fs::path file = dir.path() / name;
    write(file, data);
    EXPECT_GT(embroidery::read(file.string()).stitches.size(), 50u) << name;
  }
}

TEST(BatchLettering, EachOfOurFontsSetsTextIntoReadableMachineFiles) {
  ScratchDir dir;
  write(dir.path() / "in.svg", EMPTY_SVG);
  std::size_t fonts = 0;
  for (const auto& font : lettering::get_font_list(false)) {
    // Only fonts in the source tree's fonts folder count; fonts found in other folders are
    // skipped.
    if (font->path().parent_path() != fs::path(VELUNDA_SOURCE_DIR) / "fonts") continue;
    ++fonts;
    BatchLettering command;
    const auto result = run_in_process(command, {"--text=Hello 42", "--font=" + font->name(), "--trim=word",
                                                 "--file-formats=dst", (dir.path() / "in.svg").string()});
    ASSERT_EQ(result.status, 0) << font->name() << ": " << result.err;
    const auto entries = unzip(result.out);
    ASSERT_EQ(entries.size(), 1u) << font->name();
    write(dir.path() / "out.dst", entries.begin()->second);
    EXPECT_GT(embroidery::read((dir.path() / "out.dst").string()).stitches.size(), 100u) << font->name();
  }
  // At least six fonts must have been tried, so the loop cannot pass by finding none.
  EXPECT_GE(fonts, 6u);
}

TEST(BatchLettering, PositioningPathIsUsedAndTheDocumentRestored) {
  ScratchDir dir;
  // The arc carries the label the test later expects to be gone from the stitched output.
  write(dir.path() / "in.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
        "width=\"200mm\" height=\"200mm\" viewBox=\"0 0 200 200\">"
        "<path id=\"arc\" inkscape:label=\"batch lettering\" d=\"M 10 150 C 50 20 150 20 190 150\" "
        "style=\"fill:none;stroke:#000000\"/></svg>");
  BatchLettering command;
  const auto result = run_in_process(command, {"--text=Arc", "--font=Velunda Sans Running", "--text-position=center",
                                               "--file-formats=svg", (dir.path() / "in.svg").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto entries = unzip(result.out);
  ASSERT_EQ(entries.size(), 1u);
  const std::string svg = entries.at("000-Arc.svg");
  // The glyphs are turned to the path's direction; the path itself is out
  // of the stitched document.
  EXPECT_NE(svg.find("matrix("), std::string::npos);
  EXPECT_EQ(svg.find("batch lettering"), std::string::npos);
}

TEST(BatchLettering, OptionChecksInOrder) {
  ScratchDir dir;
  write(dir.path() / "in.svg", EMPTY_SVG);
  const std::string input = (dir.path() / "in.svg").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each case supplies the option the one before it lacked, so every check is reached in turn, and
  // only the first missing or bad option is reported. In the last case "xyz" is unknown and
  // "../dst" is not a plain format name, so no format is left.
  const std::vector<Case> cases = {
      {{"--font=Velunda Sans Running", "--file-formats=dst"}, "Please specify a text"},
      {{"--text=A", "--file-formats=dst"}, "Please specify a font"},
      {{"--text=A", "--font=No Such Font", "--file-formats=dst"}, "Please specify a valid font name."},
      {{"--text=A", "--font=Velunda Sans Running"}, "Please specify at least one output file format"},
      {{"--text=A", "--font=Velunda Sans Running", "--file-formats=xyz, ../dst"},
       "Please specify at least one file format supported by Velunda"},
  };
  for (const Case& c : cases) {
    BatchLettering command;
    std::vector<std::string> args = c.args;
    args.push_back(input);
    const auto result = run_in_process(command, args);
    // Every refusal exits with status 1 and writes nothing to the output.
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_TRUE(result.out.empty()) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST(FontMaintenance, GenerateJsonFromAnSvgFont) {
  ScratchDir dir;
  // The font file is copied into the scratch folder, and font.json is expected in that same
  // folder, beside the font and the document.
  fs::copy_file(fixture("svg_font.svg"), dir.path() / "→.svg");
  LetteringGenerateJson command;
  const auto result =
      run_in_process(command, {"--font-name=Generated", "--font-file=" + (dir.path() / "→.svg").string(),
                               "--combine-at-sort-indices= 2, 5,,2", "--min-scale=0.75", "--serif=true",
                               "--use-custom-spacing=true", "--word-spacing=33", (dir.path() / "→.svg").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json json = nlohmann::json::parse(slurp(dir.path() / "font.json"));
  EXPECT_EQ(json["name"], "Generated");
  EXPECT_EQ(json["units_per_em"], 1000);
  EXPECT_EQ(json["leading"], 1000);
  EXPECT_EQ(json["horiz_adv_x_default"], 500);
  EXPECT_EQ(json["horiz_adv_x_space"], 33);
  EXPECT_EQ(json["min_scale"], 0.8);
  EXPECT_EQ(json["combine_at_sort_indices"], nlohmann::json::array({2, 5}));
  EXPECT_EQ(json["keywords"], nlohmann::json::array({"serif"}));
  EXPECT_EQ(json["horiz_adv_x"]["A"], 600);
  EXPECT_EQ(json["horiz_adv_x"]["\u0628.init"], 300);
  // Class pair A,V against A with a specific pair for V A.
  EXPECT_EQ(json["kerning_pairs"]["A A"], 10);
  EXPECT_EQ(json["kerning_pairs"]["V A"], 80);
  EXPECT_EQ(json["kerning_pairs"]["\u00c4 V"], 40);
  EXPECT_EQ(json["glyphs"], nlohmann::json::array({"A", "V"}));
  // The generated description is a font the program reads.
  lettering::Font font(dir.path());
  EXPECT_EQ(font.name(), "Generated");
  EXPECT_DOUBLE_EQ(font.kerning("V", "A"), 80);
}

// An SVG font with one kerning class pair of `count` x `count` glyphs.
std::string svg_font_with_kerning_classes(int count) {
  // Names g0,g1,... in one hkern, used for both sides, so a single rule expands to count x count
  // pairs.
  std::string names;
  for (int i = 0; i < count; ++i) names += (i ? "," : "") + std::string("g") + std::to_string(i);
  return "<svg xmlns='http://www.w3.org/2000/svg'><defs><font horiz-adv-x='500'>"
         "<font-face units-per-em='1000'/><hkern g1='" + names + "' g2='" + names + "' k='5'/>"
         "</font></defs></svg>";
}

// font.json is shared like any font file (0644), and a font whose kerning
// classes multiply into millions of pairs is refused at once instead of
// running for minutes into a file no lettering run would read.
TEST(FontMaintenance, GenerateJsonWritesAReadableFileAndRefusesRunawayKerning) {
  struct Case {
    int classes;
    bool written;
  } cases[] = {{300, true}, {2000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classes);
    ScratchDir dir;
    write(dir.path() / "→.svg", svg_font_with_kerning_classes(c.classes));
    LetteringGenerateJson command;
    const auto result = run_in_process(
        command, {"--font-name=Kerned", "--font-file=" + (dir.path() / "→.svg").string(), (dir.path() / "→.svg").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(fs::exists(dir.path() / "font.json"), c.written);
    if (!c.written) {
      EXPECT_NE(result.err.find("4000000 kerning pairs"), std::string::npos) << result.err;
      continue;
    }
    // perms::all masks off the special bits, leaving rw-r--r-- (0644).
    EXPECT_EQ(fs::status(dir.path() / "font.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    const nlohmann::json json = nlohmann::json::parse(slurp(dir.path() / "font.json"));
    EXPECT_EQ(json["kerning_pairs"].size(), 90000u);
    // The last name paired with the first shows the full cross product was written out.
    EXPECT_EQ(json["kerning_pairs"]["g299 g0"], 5);
    lettering::Font font(dir.path());
    EXPECT_DOUBLE_EQ(font.kerning("g7", "g12"), 5);
  }
}

TEST(FontMaintenance, GenerateJsonWithoutFontFileExplains) {
  ScratchDir dir;
  write(dir.path() / "in.svg", EMPTY_SVG);
  LetteringGenerateJson command;
  // A font file that does not exist gives the message and no font.json.
  const auto result = run_in_process(command, {"--font-file=/no/such/file.svg", (dir.path() / "in.svg").string()});
  EXPECT_NE(result.err.find("Please specify a font file."), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "font.json"));
}

TEST(FontMaintenance, SvgFontToLayersStopsAtTheCountAndHidesAllButTheFirst) {
  LetteringSvgFontToLayers command;
  const auto result = run_in_process(command, {"--count=3", fixture("svg_font.svg").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  auto document = host::Document::load_string(result.out);
  std::vector<std::string> labels;
  std::vector<bool> hidden;
  for (host::Element node : document->root().children()) {
    // rfind(..., 0) == 0 tests for a prefix. Layers whose id starts with "existing" were in the
    // fixture before the run and are left out.
    if (node.label().rfind("GlyphLayer-", 0) != 0 || node.get("id", "").rfind("existing", 0) == 0) continue;
    labels.push_back(node.label());
    hidden.push_back(node.get("style", "").find("display:none") != std::string::npos);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"GlyphLayer-A", "GlyphLayer-V", "GlyphLayer-\u0628.init"}));
  // Only the first layer created stays visible; the others get display:none.
  EXPECT_EQ(hidden, (std::vector<bool>{false, true, true}));
}

TEST(FontMaintenance, RemoveKerningDropsTheFontElement) {
  ScratchDir dir;
  const fs::path file = dir.path() / "font.svg";
  fs::copy_file(fixture("svg_font.svg"), file);
  LetteringRemoveKerning command;
  // --font-files is a list split at "|". The missing first file does not stop the second from
  // being cleaned, and the status stays 0.
  const auto result = run_in_process(command, {"--font-files=/missing.svg|" + file.string(), file.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string text = slurp(file);
  EXPECT_EQ(text.find("<font"), std::string::npos);
  EXPECT_EQ(text.find("hkern"), std::string::npos);
  // The glyph layers survive; only the font definition and its kerning go.
  EXPECT_NE(text.find("GlyphLayer-A"), std::string::npos);
}

TEST(FontMaintenance, SetColorSortIndexReachesNestedPaths) {
  ScratchDir dir;
  write(dir.path() / "in.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><g id=\"g\"><path id=\"a\" d=\"M 0 0 L 1 1\"/>"
        "<g><path id=\"b\" d=\"M 0 0 L 2 2\"/></g></g><path id=\"c\" d=\"M 0 0 L 3 3\"/></svg>");
  LetteringSetColorSortIndex command;
  // Selecting group g reaches path b through a nested group. Path c lies outside the selection and
  // gets no attribute.
  const auto result =
      run_in_process(command, {"--color-sort-index=4", "--id=g", (dir.path() / "in.svg").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  auto document = host::Document::load_string(result.out);
  EXPECT_EQ(document->get_element_by_id("a").get("velunda:color_sort_index", ""), "4");
  EXPECT_EQ(document->get_element_by_id("b").get("velunda:color_sort_index", ""), "4");
  EXPECT_FALSE(document->get_element_by_id("c").has("velunda:color_sort_index"));
}

TEST(FontMaintenance, ForceLockStitchesByDistanceAndLastElement) {
  ScratchDir dir;
  // Three runs of one colour in a glyph layer: a 2 mm gap (7.56 px) after
  // the first, a 0.5 mm gap after the second.
  write(dir.path() / "in.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">"
        "<g inkscape:groupmode=\"layer\" inkscape:label=\"GlyphLayer-A\" style=\"display:none\">"
        "<path id=\"one\" d=\"M 0 0 L 40 0\" style=\"fill:none;stroke:#000000\"/>"
        "<path id=\"two\" d=\"M 47.56 0 L 90 0\" style=\"fill:none;stroke:#000000\"/>"
        "<path id=\"three\" d=\"M 91.89 0 L 130 0\" style=\"fill:none;stroke:#000000\"/>"
        "</g></svg>");
  LetteringForceLockStitches command;
  // The gap after "one" is 2 mm, inside the 1 to 3 mm range, so "one" gets lock stitches. The gap
  // after "two" is 1.89 px, about 0.5 mm, below the minimum, so "two" gets none. "three" is marked
  // because it is the layer's last element.
  const auto result = run_in_process(
      command, {"--distance=true", "--last_element=true", "--min_distance=1", "--max_distance=3",
                (dir.path() / "in.svg").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  auto document = host::Document::load_string(result.out);
  EXPECT_EQ(document->get_element_by_id("one").get("velunda:force_lock_stitches", ""), "true");
  EXPECT_FALSE(document->get_element_by_id("two").has("velunda:force_lock_stitches"));
  EXPECT_EQ(document->get_element_by_id("three").get("velunda:force_lock_stitches", ""), "true");
}

TEST(FontMaintenance, LettersToFontMakesOneLayerPerLetterFile) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "letters" / "upper");
  // Letter files made by the program itself: a DST of a short run.
  embroidery::Pattern pattern;
  pattern.add_thread(embroidery::Thread{});
  // Eleven stitches 10 units apart along x, so each letter file holds a short straight run.
  for (int i = 0; i <= 10; ++i) pattern.add_stitch_absolute(embroidery::Command::STITCH, i * 10.0, 0);
  pattern.add_command(embroidery::Command::END);
  embroidery::write(pattern, (dir.path() / "letters" / "upper" / "font_A.DST").string());
  // One file sits in a subfolder, and one has an XML entity in its name. The labels expected below
  // show that subfolders are searched and that "&amp;" becomes "&" in the layer label.
  embroidery::write(pattern, (dir.path() / "letters" / "font_&amp;.DST").string());
  write(dir.path() / "in.svg", EMPTY_SVG);
  LettersToFont command;
  const auto result = run_in_process(command, {"--font-dir=" + (dir.path() / "letters").string(),
                                               "--file-format=*.DST", "--import-commands=none",
                                               (dir.path() / "in.svg").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  auto document = host::Document::load_string(result.out);
  std::set<std::string> labels;
  for (host::Element node : document->root().children()) {
    if (node.label().rfind("GlyphLayer-", 0) == 0) labels.insert(node.label());
  }
  EXPECT_EQ(labels, (std::set<std::string>{"GlyphLayer-A", "GlyphLayer-&"})) << result.err;

  LettersToFont missing;
  // A folder that does not exist is refused with a message.
  const auto failed = run_in_process(missing, {"--font-dir=/no/such/folder", (dir.path() / "in.svg").string()});
  EXPECT_NE(failed.err.find("Font directory not found."), std::string::npos);
}

TEST(FontMaintenance, CustomFontDirIsWrittenAndSearched) {
  ScratchDir dir;
  // Points the user settings folder into the scratch folder, so the custom font path the command
  // saves goes there. It is reset at the end.
  set_user_dir_override(dir.path() / "user");
  fs::create_directories(dir.path() / "custom" / "mine");
  fs::copy_file(fs::path(VELUNDA_TEST_DIR).parent_path() / "lettering" / "fixtures" / "test_font" / "→.svg",
                dir.path() / "custom" / "mine" / "→.svg");
  // A font.json holding only a name is enough for the font to be listed.
  write(dir.path() / "custom" / "mine" / "font.json", R"({"name": "Mine"})");
  write(dir.path() / "in.svg", EMPTY_SVG);
  LetteringCustomFontDir command;
  const auto result =
      run_in_process(command, {"--path=" + (dir.path() / "custom").string(), (dir.path() / "in.svg").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(lettering::get_custom_font_dir(), (dir.path() / "custom").string());
  // The custom font is found under its JSON name with "*" added. Its id is the folder name "mine",
  // carrying the same mark.
  auto font = lettering::get_font_by_name("Mine*");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->marked_custom_font_id(), "mine*");

  LetteringCustomFontDir bad;
  const auto refused = run_in_process(bad, {"--path=/no/such/folder", (dir.path() / "in.svg").string()});
  // A folder that does not exist is refused with a message.
  EXPECT_NE(refused.err.find("Please specify the directory of your custom fonts."), std::string::npos);
  set_user_dir_override({});
}

}  // namespace
}  // namespace velunda
