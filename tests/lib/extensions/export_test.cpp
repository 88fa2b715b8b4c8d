// The output and zip commands on a small stroke design: every written
// format read back with the library, palette naming, export settings from
// the command line, archives read back with libzip, and the failures.
#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <memory>
#include <span>
#include <variant>

#include "embroidery/embroidery.hpp"
#include "export_test_support.hpp"
#include "extensions/output.hpp"
#include "extensions/zip.hpp"
#include "threads/catalog.hpp"
#include "utils/units.hpp"
#include "output.hpp"

namespace velunda {
namespace {

using testing::fixture;
using testing::run_executable;
using testing::run_in_process;
using testing::RunResult;
namespace fs = std::filesystem;

// Views the string's characters as unsigned bytes without copying them, so the string must stay
// alive while embroidery::read parses it. The format argument is the file extension, the same one
// the caller asked the command to write.
embroidery::Pattern read_bytes(const std::string& bytes, const std::string& format) {
  return embroidery::read(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), format);
}

// The 50 x 50 mm design, centred, in 0.1 mm; lock stitches stay on the
// lines. The Brother formats keep the design's size but not its place.
void expect_centred_design(const embroidery::Pattern& pattern, const std::string& what) {
  // Bounds are in 0.1 mm, so the 50 mm square spans 500 units. The tolerance of 15 (1.5 mm) leaves
  // room for stitches that land just past the drawn lines. The fixture has two colours, so any
  // correct export has two colour blocks.
  embroidery::Bounds bounds = pattern.bounds();
  EXPECT_NEAR(bounds.width(), 500, 15) << what;
  EXPECT_NEAR(bounds.height(), 500, 15) << what;
  EXPECT_EQ(pattern.color_blocks().size(), 2u) << what;
  // The comparison is against the label string itself, so callers must pass the bare extension for
  // the Brother formats to skip the placement checks.
  if (what == "pes" || what == "pec") return;
  // Centred means each edge sits half the width from the origin: 500 / 2 gives -250 and +250 on
  // both axes.
  EXPECT_NEAR(bounds.min_x, -250, 15) << what;
  EXPECT_NEAR(bounds.max_x, 250, 15) << what;
  EXPECT_NEAR(bounds.min_y, -250, 15) << what;
  EXPECT_NEAR(bounds.max_y, 250, 15) << what;
}

// SetUp points palette lookup at the fixture palettes, so thread names and catalog numbers come
// from known files. TearDown restores the development palettes, so tests that run later are not
// affected. design is the path of the shared two-colour stroke fixture.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { set_palette_dirs({fixture("palettes")}); }
  void TearDown() override { set_palette_dirs({development_palettes_dir()}); }
  const std::string design = fixture("strokes.svg").string();
};

// Only formats with a writer are exported. Each one must exit with status 0, write nothing to
// standard error and produce bytes. Formats without a reader stop after that check.
TEST_F(ExportTest, EveryWritableFormatIsWrittenAndReadsBack) {
  for (const embroidery::FormatInfo& format : embroidery::supported_formats()) {
    if (!format.writer) continue;
    Output output;
    RunResult r = run_in_process(output, {"--format=" + format.extension, design});
    EXPECT_EQ(r.status, 0) << format.extension << r.err;
    EXPECT_EQ(r.err, "") << format.extension;
    ASSERT_FALSE(r.out.empty()) << format.extension;
    if (!format.reader) continue;
    embroidery::Pattern read = read_bytes(r.out, format.extension);
    // Colour-category formats are read back only for their thread list, so the test counts threads
    // there instead of checking geometry.
    if (format.category == "color") {
      EXPECT_EQ(read.threads.size(), 2u) << format.extension;
    } else {
      expect_centred_design(read, format.extension);
    }
  }
}

// The vp3 file is read back to see that each thread carries the catalog number and brand from the
// fixture palette, in colour order, while its RGB value is kept.
TEST_F(ExportTest, ThreadsAreNamedAfterTheDocumentPalette) {
  Output output;
  RunResult r = run_in_process(output, {"--format=vp3", design});
  ASSERT_EQ(r.status, 0) << r.err;
  embroidery::Pattern read = read_bytes(r.out, "vp3");
  ASSERT_EQ(read.threads.size(), 2u);
  EXPECT_EQ(read.threads[0].catalog_number, "1001");
  EXPECT_EQ(read.threads[0].brand, "Acme 5");
  EXPECT_EQ(read.threads[0].color, 0xFF0000u);  // the colour itself stays
  EXPECT_EQ(read.threads[1].catalog_number, "1002");
}

TEST_F(ExportTest, LaserModeLeavesOutLockStitches) {
  // The lambda appends the design path after the options and counts the needle-down STITCH
  // commands in the CSV read back.
  auto needle_points = [&](std::vector<std::string> args) {
    Output output;
    args.push_back(design);
    RunResult r = run_in_process(output, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return read_bytes(r.out, "csv").count(embroidery::Command::STITCH);
  };
  const std::size_t with_locks = needle_points({"--format=csv"});
  const std::size_t laser = needle_points({"--format=csv", "--laser_mode=true"});
  // Laser mode must drop some stitches, namely the lock stitches, but must keep the design itself,
  // so the count falls without reaching zero.
  EXPECT_LT(laser, with_locks);
  EXPECT_GT(laser, 0u);
}

// With nothing to stitch, the file commands write no bytes (a caller would
// save the SVG under the machine file's name) and fail with the message.
TEST_F(ExportTest, DesignWithoutElementsWritesNothingAndFails) {
  // The document holds only an empty group and a text element, so nothing in it can be stitched.
  // The same file is reused for both commands.
  const auto empty = testing::fs::temp_directory_path() / "velunda-export-empty.svg";
  std::ofstream(empty) << "<svg xmlns='http://www.w3.org/2000/svg'><g id='g'/>"
                          "<text id='t' x='5' y='5'>words</text></svg>";
  // Each literal is copied into a std::string, so the == comparison below compares text rather
  // than pointers.
  for (const std::string command : {"output", "zip"}) {
    RunResult r;
    if (command == "output") {
      Output output;
      r = run_in_process(output, {"--format=dst", empty.string()});
    } else {
      Zip zip;
      r = run_in_process(zip, {"--format-dst=true", empty.string()});
    }
    EXPECT_NE(r.status, 0) << command;
    EXPECT_TRUE(r.out.empty()) << command;
    // Both commands must give the general message and also name the text element t by its id.
    EXPECT_NE(r.err.find("There are no objects in the entire document that Velunda knows how to work with."),
              std::string::npos)
        << command << ": " << r.err;
    EXPECT_NE(r.err.find("These objects are not stitched: t\n"), std::string::npos) << command << ": " << r.err;
  }
  testing::fs::remove(empty);
}

// Texts and images are left out of the file as before, and the user is told
// once which ones and how to stitch them.
TEST_F(ExportTest, LeftOutTextsAndImagesAreNamedOnce) {
  // The document has one 50 mm horizontal stroke, a text with an id, a flowed text that has only
  // an inkscape label, and an image.
  const auto file = testing::fs::temp_directory_path() / "velunda-export-text.svg";
  std::ofstream(file) << "<svg xmlns='http://www.w3.org/2000/svg' "
                         "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
                         "width='100mm' height='100mm' viewBox='0 0 100 100'>"
                         "<path id='line' d='M 10,10 H 60' style='fill:none;stroke:#000;stroke-width:0.3'/>"
                         "<text id='title' x='5' y='5'>words</text>"
                         "<flowRoot inkscape:label='Caption'><flowRegion><rect width='9' height='9'/></flowRegion>"
                         "<flowPara>more</flowPara></flowRoot>"
                         "<image id='photo' width='10' height='10'/></svg>";
  Output output;
  RunResult r = run_in_process(output, {"--format=dst", file.string()});
  // The file is removed before any assertion, so an ASSERT that fails and returns early does not
  // leave it behind.
  testing::fs::remove(file);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.out.empty());
  // Elements are named in document order, each by its id or, for the flowed text that has no id,
  // by its label.
  const std::string named = "These objects are not stitched: title, Caption, photo\n";
  ASSERT_NE(r.err.find(named), std::string::npos) << r.err;
  // When the first and last occurrences are at the same position, the sentence was written exactly
  // once.
  EXPECT_EQ(r.err.find(named), r.err.rfind(named)) << r.err;
  EXPECT_NE(r.err.find("Path > Object to Path"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Path > Trace Bitmap"), std::string::npos) << r.err;
  // The flowed text's frame is not sewn: only the 50 mm line is.
  const embroidery::Pattern pattern = read_bytes(r.out, "dst");
  // The stroke is horizontal, so the height stays under 1 mm (10 units) while the width is the 50
  // mm line. This shows the flowed text's frame added no stitches.
  EXPECT_LT(pattern.bounds().height(), 10);
  EXPECT_NEAR(pattern.bounds().width(), 500, 15);
}

// Two argument sets are tried: an unknown format name, and no --format option at all. Both must
// exit with exactly 1, write nothing to standard output and explain the failure on standard error.
TEST_F(ExportTest, UnknownOrMissingFormatFailsWithNoOutput) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--format=nosuch", design}, std::vector<std::string>{design}}) {
    Output output;
    RunResult r = run_in_process(output, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
}

// Values are typed as follows. Numbers, including negative ones, become double. The exact words
// true and false become bool, and "True" stays a string. A bare --flag becomes true. Only the
// first '=' splits, so label keeps "a=b". --id and the positional path pass through in their
// original order.
TEST(ExportSettings, OptionsBecomeTypedSettings) {
  std::vector<std::string> remaining;
  embroidery::SettingsMap settings = parse_export_settings(
      {"--format=dst", "--max_stitch=12.5", "--laser_mode=true", "--explicit_trim=false", "--flag",
       "--label=a=b", "--shout=True", "--id=path1", "--count=-3", "doc.svg"},
      remaining);
  EXPECT_EQ(remaining, (std::vector<std::string>{"--id=path1", "doc.svg"}));
  EXPECT_EQ(std::get<std::string>(settings.at("format")), "dst");
  EXPECT_EQ(std::get<double>(settings.at("max_stitch")), 12.5);
  EXPECT_EQ(std::get<double>(settings.at("count")), -3);
  EXPECT_EQ(std::get<bool>(settings.at("laser_mode")), true);
  EXPECT_EQ(std::get<bool>(settings.at("explicit_trim")), false);
  EXPECT_EQ(std::get<bool>(settings.at("flag")), true);
  EXPECT_EQ(std::get<std::string>(settings.at("label")), "a=b");
  EXPECT_EQ(std::get<std::string>(settings.at("shout")), "True");
  EXPECT_FALSE(settings.contains("id"));
}

// --id=red limits the export to one element. The result is a single colour block whose height is
// within 0.1 mm of zero, because the element is a horizontal stroke.
TEST_F(ExportTest, SelectionLimitsTheDesign) {
  Output output;
  RunResult r = run_in_process(output, {"--format=csv", "--id=red", design});
  ASSERT_EQ(r.status, 0) << r.err;
  embroidery::Pattern read = read_bytes(r.out, "csv");
  EXPECT_EQ(read.color_blocks().size(), 1u);
  EXPECT_NEAR(read.bounds().height(), 0, 1);
}

// The standalone binary takes one command-line string. For dst and pes it must write a readable,
// correctly sized design to standard output. An unknown format must exit with 1 and write nothing
// to standard output.
TEST_F(ExportTest, ExecutableWritesMachineFilesToStandardOutput) {
  for (const char* format : {"dst", "pes"}) {
    RunResult r = run_executable(std::string("--extension=output --format=") + format + " " + design);
    EXPECT_EQ(r.status, 0) << format << r.err;
    EXPECT_EQ(r.err, "") << format;
    ASSERT_FALSE(r.out.empty()) << format;
    expect_centred_design(read_bytes(r.out, format), format);
  }
  RunResult failed = run_executable("--extension=output --format=nosuch " + design);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
}

// ------------------------------------------------------------ zip

struct ZipEntry {
  // The entry's stored file name inside the archive.
  std::string name;
  // The entry's uncompressed contents.
  std::string bytes;
};

// Opens the archive from memory. The buffer is created with freep 0, so libzip never frees the
// string's data. If opening fails, the source still belongs to this code and is freed here. If it
// succeeds, the zip handle owns the source and zip_discard releases it without writing anything.
std::vector<ZipEntry> read_zip(const std::string& archive) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  EXPECT_NE(source, nullptr);
  std::unique_ptr<zip_t, decltype(&zip_discard)> zip(zip_open_from_source(source, ZIP_RDONLY, &error), zip_discard);
  if (!zip) {
    zip_source_free(source);
    ADD_FAILURE() << "not a ZIP archive: " << zip_error_strerror(&error);
    zip_error_fini(&error);
    return {};
  }
  zip_error_fini(&error);
  std::vector<ZipEntry> entries;
  // Entries are visited by index, in the order the archive stores them, which is the order the
  // tests check.
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip.get(), 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &stat);
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0),
                                                           zip_fclose);
    // The buffer is sized to the uncompressed size from zip_stat_index, and the read must fill it
    // exactly.
    std::string bytes(stat.size, '\0');
    EXPECT_EQ(zip_fread(file.get(), bytes.data(), stat.size), static_cast<zip_int64_t>(stat.size));
    entries.push_back({stat.name, bytes});
  }
  return entries;
}

// Every format offered for the archive must have a writer. The listed machine and colour formats
// must be present, while csv and hus must be left out.
TEST(ZipFormats, OnlyWritableMachineAndColourFormats) {
  std::vector<std::string> extensions;
  for (const auto& format : zip_formats()) {
    EXPECT_TRUE(format.writer) << format.extension;
    extensions.push_back(format.extension);
  }
  for (const char* wanted : {"dst", "pes", "jef", "exp", "vp3", "col"}) {
    EXPECT_NE(std::find(extensions.begin(), extensions.end(), wanted), extensions.end()) << wanted;
  }
  for (const char* unwanted : {"csv", "hus"}) {
    EXPECT_EQ(std::find(extensions.begin(), extensions.end(), unwanted), extensions.end()) << unwanted;
  }
}

// The options name svg, dst and pes in that order, yet the entries come out as pes, dst, svg.
// Entry names are the document stem, strokes, plus the extension.
TEST_F(ExportTest, ZipHoldsTheChosenFormatsInTableOrder) {
  Zip zip;
  RunResult r = run_in_process(zip, {"--format-svg=true", "--format-dst=true", "--format-pes=true", design});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<ZipEntry> entries = read_zip(r.out);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "strokes.pes");
  EXPECT_EQ(entries[1].name, "strokes.dst");
  EXPECT_EQ(entries[2].name, "strokes.svg");
  expect_centred_design(read_bytes(entries[0].bytes, "pes"), "pes");
  expect_centred_design(read_bytes(entries[1].bytes, "dst"), "dst");
  // The SVG entry is checked as text: it must still contain an element from the fixture.
  EXPECT_NE(entries[2].bytes.find("id=\"blue\""), std::string::npos);
}

// The custom name "../../rose" loses its directory parts, so the only entry is rose.exp.
TEST_F(ExportTest, ZipCustomNameStaysInsideTheArchiveDirectory) {
  Zip zip;
  RunResult r = run_in_process(zip, {"--custom-file-name=../../rose", "--format-exp=true", design});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<ZipEntry> entries = read_zip(r.out);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "rose.exp");
}

TEST_F(ExportTest, ZipWithoutFormatsWritesNothingAndFails) {
  // An empty archive on standard output would be saved as the user's file.
  Zip zip;
  // No --format-* option is given, so no format is selected.
  RunResult r = run_in_process(zip, {design});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No embroidery file formats selected.\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(ExportTest, ZipHoldsTheThreadListAfterTheSvg) {
  Zip zip;
  // The thread list is requested first, yet it is stored after the SVG, and its name is the stem
  // plus "_threadlist.txt".
  RunResult r = run_in_process(zip, {"--format-threadlist=true", "--format-svg=true", "--format-dst=true", design});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<ZipEntry> entries = read_zip(r.out);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "strokes.dst");
  EXPECT_EQ(entries[1].name, "strokes.svg");
  EXPECT_EQ(entries[2].name, "strokes_threadlist.txt");
  const std::string& list = entries[2].bytes;
  // rfind starting at position 0 only matches at the very start, so this checks that the list
  // begins with its heading.
  EXPECT_EQ(list.rfind("Design Details\n", 0), 0u) << list;
  EXPECT_NE(list.find("Title: strokes\n"), std::string::npos) << list;
  EXPECT_NE(list.find("Colors: 2\n"), std::string::npos) << list;
  // A line starting "1 " and another starting "2 " show one entry for each of the two colours.
  EXPECT_NE(list.find("\n1 "), std::string::npos) << list;
  EXPECT_NE(list.find("\n2 "), std::string::npos) << list;
}

TEST(ZipNames, CustomNamesBecomePlainFileNamesUnderBothSeparators) {
  const std::pair<const char*, const char*> cases[] = {
      {"rose", "rose"},           {"../../rose", "rose"},    {"..\\..\\win", "win"},
      {"a/b\\c", "c"},            {"C:evil", "evil"},        {"C:\\x\\y", "y"},
      {"..", "strokes"},          {"dir/..", "strokes"},     {"a\\", "strokes"},
      {"", "strokes"},            {"rose & co", "rose & co"},
  };
  for (const auto& [custom, expected] : cases) EXPECT_EQ(archive_base_name(custom, "strokes"), expected) << custom;
}

TEST_F(ExportTest, ZipBackslashNameIsStoredAsAPlainName) {
  Zip zip;
  // The same backslash case runs through the whole command, so the stored entry is a plain name
  // and not a path.
  RunResult r = run_in_process(zip, {"--custom-file-name=..\\..\\win", "--format-exp=true", design});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<ZipEntry> entries = read_zip(r.out);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "win.exp");
}

// Every regular file below `folder`, with its contents.
std::map<fs::path, std::string> files_below(const fs::path& folder) {
  std::map<fs::path, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Keys are full paths, so the caller can look up a known file directly. Directories are
    // skipped, and every other entry is read whole.
    if (!entry.is_directory()) found[entry.path()] = testing::slurp(entry.path());
  }
  return found;
}

TEST_F(ExportTest, ZipDocumentNameNeverLeadsOutOfTheArchive) {
  // The temporary folder sits three levels deep in a scratch folder, so that
  // "../.." from the archive's own folder would still land in the scratch
  // folder, where a stray file is seen; an absolute name points at a file
  // that must stay as it is.
  TemporaryDirectory scratch("velunda-zip-names-");
  // temp is scratch/a/b/tmp, and the victim sits at the scratch root, above it.
  const fs::path temp = scratch.path() / "a" / "b" / "tmp";
  fs::create_directories(temp);
  const fs::path victim = scratch.path() / "victim.svg";
  testing::write_file(victim, "precious");
  // The guard points TMPDIR at temp for the test's duration. Its destructor restores the earlier
  // value, or unsets the variable if there was none, even when an ASSERT leaves the test early.
  struct TmpdirGuard {
    std::optional<std::string> saved;
    explicit TmpdirGuard(const fs::path& temp) {
      if (const char* value = std::getenv("TMPDIR")) saved = value;
      ::setenv("TMPDIR", temp.c_str(), 1);
    }
    ~TmpdirGuard() {
      if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
      else ::unsetenv("TMPDIR");
    }
  } guard(temp);

  const std::string absolute = victim.string();
  // With the custom name empty, the base comes from the document name. Directory parts and the
  // .svg extension are dropped. An empty name, ".." or "../" falls back to "embroidery". The XML
  // tab reference is removed, giving "tabhere", and '?' becomes '_'.
  const std::pair<std::string, std::string> cases[] = {
      {"../../x/victim.svg", "victim"},
      {"../../../../victim.svg", "victim"},
      {absolute, "victim"},
      {"..\\..\\Windows\\evil.svg", "evil"},
      {"C:evil.svg", "evil"},
      {"", "embroidery"},
      {"..", "embroidery"},
      {"../", "embroidery"},
      {"tab&#9;here.svg", "tabhere"},
      {"what?.svg", "what_"},
  };
  // The names are attribute text as written in the file.
  const std::string original = testing::slurp(design);
  for (const auto& [docname, base] : cases) {
    std::string text = original;
    const std::string attribute = "sodipodi:docname=\"strokes.svg\"";
    // The fixture's docname attribute text is swapped for the case's raw name.
    text.replace(text.find(attribute), attribute.size(), "sodipodi:docname=\"" + docname + "\"");
    // The document sits at scratch/a and is removed at the end of each pass, so every pass starts
    // with only the victim under scratch.
    const fs::path document = scratch.path() / "a" / "document.svg";
    testing::write_file(document, text);

    Zip zip;
    RunResult r = run_in_process(zip, {"--custom-file-name=", "--format-dst=true", "--format-svg=true",
                                       "--format-threadlist=true", document.string()});
    ASSERT_EQ(r.status, 0) << docname << r.err;
    std::vector<ZipEntry> entries = read_zip(r.out);
    ASSERT_EQ(entries.size(), 3u) << docname;
    EXPECT_EQ(entries[0].name, base + ".dst") << docname;
    EXPECT_EQ(entries[1].name, base + ".svg") << docname;
    EXPECT_EQ(entries[2].name, base + "_threadlist.txt") << docname;

    // Exactly two files may remain under scratch: the victim and the document. Any other file
    // means something was written outside the archive.
    std::map<fs::path, std::string> left = files_below(scratch.path());
    EXPECT_EQ(left.size(), 2u) << docname;  // the victim and the document
    EXPECT_EQ(left[victim], "precious") << docname;
    fs::remove(document);
  }
}

TEST_F(ExportTest, ZipRepeatsTheDesignInAGrid) {
  Zip zip;
  // Only the y spacing is given, so the across spacing is whatever the command uses by default.
  // The expected numbers below show 100 mm.
  RunResult r = run_in_process(zip, {"--format-dst=true", "--x-repeats=2", "--y-repeats=3", "--y-spacing=80", design});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<ZipEntry> entries = read_zip(r.out);
  ASSERT_EQ(entries.size(), 1u);
  embroidery::Pattern read = read_bytes(entries[0].bytes, "dst");
  // 50 mm design, copies 100 mm apart across and 80 mm apart down.
  EXPECT_NEAR(read.bounds().width(), 1500, 30);
  EXPECT_NEAR(read.bounds().height(), 2100, 30);
  std::vector<embroidery::ColorBlock> blocks = read.color_blocks();
  // The six copies still give two colour blocks, so all copies of one colour share a block.
  ASSERT_EQ(blocks.size(), 2u);

  // Each copy starts after a trim; across is the outer loop, down the inner.
  std::vector<std::pair<double, double>> copy_starts;
  // The first STITCH at the start, and the first after each TRIM, is taken as the start of a copy.
  bool copy_started = false;
  for (const embroidery::Stitch& s : blocks[0].stitches) {
    if (s.command == embroidery::Command::TRIM) copy_started = false;
    if (s.command != embroidery::Command::STITCH || copy_started) continue;
    copy_starts.emplace_back(s.x, s.y);
    copy_started = true;
  }
  // Offsets are in 0.1 mm, measured from the first copy. The first three share x = 0 because all
  // down positions are stitched before moving across.
  const std::vector<std::pair<double, double>> offsets = {{0, 0},    {0, 800},    {0, 1600},
                                                          {1000, 0}, {1000, 800}, {1000, 1600}};
  ASSERT_EQ(copy_starts.size(), offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_NEAR(copy_starts[i].first - copy_starts[0].first, offsets[i].first, 2) << i;
    EXPECT_NEAR(copy_starts[i].second - copy_starts[0].second, offsets[i].second, 2) << i;
  }
}

TEST_F(ExportTest, ZipRefusesRepeatCountsBelowOne) {
  Zip zip;
  // A repeat count of zero must be rejected with status 1 and no bytes on standard output.
  RunResult r = run_in_process(zip, {"--format-dst=true", "--x-repeats=0", design});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

TEST_F(ExportTest, ZipWithSimplePngThroughTheEditor) {
  // The shell's command -v returns non-zero when inkscape is not on PATH, and the test is then
  // skipped instead of failed.
  if (std::system("command -v inkscape >/dev/null 2>&1") != 0) GTEST_SKIP() << "inkscape is not installed";
  Zip zip;
  RunResult r = run_in_process(zip, {"--format-png-simple=true", "--dpi-simple=30", design});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<ZipEntry> entries = read_zip(r.out);
  ASSERT_EQ(entries.size(), 1u);
  // The entry name is the stem plus "_simple.png", and its first four bytes must be the PNG
  // signature.
  EXPECT_EQ(entries[0].name, "strokes_simple.png");
  EXPECT_EQ(entries[0].bytes.substr(0, 4), "\x89PNG");
}

}  // namespace
}  // namespace velunda
