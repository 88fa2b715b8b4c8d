// The palette and thread list commands as the editor runs them: applying a
// thread list or colour file, showing a palette as text, generating a
// palette from texts (and reading it back), installing a palette, and
// their refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "embroidery/embroidery.hpp"
#include "export_test_support.hpp"
#include "extensions/apply_threadlist.hpp"
#include "extensions/generate_palette.hpp"
#include "extensions/install_custom_palette.hpp"
#include "extensions/palette_split_text.hpp"
#include "extensions/palette_to_text.hpp"
#include "extensions/thread_list.hpp"
#include "host/document.hpp"
#include "threads/catalog.hpp"
#include "threads/palette.hpp"

namespace velunda {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::run_in_process;
using testing::RunResult;

// Wraps the body in a 100 mm square whose viewBox makes one user unit one millimetre. It declares
// every namespace the bodies use and puts the body in a layer with id "layer1", the one the split
// test reads.
std::string design(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
         "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
         "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' "
         "xmlns:velunda='http://velunda.org/namespace' "
         "width='100mm' height='100mm' viewBox='0 0 100 100'>"
         "<g id='layer1' inkscape:groupmode='layer' inkscape:label='Layer'>" +
         body + "</g></svg>";
}

// A scratch folder with files, removed with this object.
class Scratch {
 public:
  // One scratch folder per instance, named after the process id and a counter. The destructor
  // removes the folder with everything in it.
  Scratch() {
    static int counter = 0;
    path_ = fs::temp_directory_path() / ("velunda-palettes-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter++));
    fs::create_directories(path_);
  }
  ~Scratch() { fs::remove_all(path_); }
  // Writes the file, replacing any file of the same name, and returns its full path.
  fs::path write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return path_ / name;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// `document` stays null when the command wrote no output, which is what a refusal does.
struct Outcome {
  RunResult result;
  std::unique_ptr<host::Document> document;
};

// Writes the design as "design.svg" in the scratch folder, so each call replaces the previous one.
// It appends that path after the options, runs a fresh command of the given type, and parses the
// output only if there is some.
template <class Command>
Outcome run(const Scratch& scratch, const std::string& svg, std::vector<std::string> args) {
  args.push_back(scratch.write("design.svg", svg).string());
  Command command;
  Outcome r;
  r.result = run_in_process(command, args);
  if (!r.result.out.empty()) r.document = host::Document::load_string(r.result.out);
  return r;
}

// Reads a property from the element's own style only, so an inherited value gives "".
std::string style_of(const host::Document& doc, const char* id, const char* property) {
  return doc.get_element_by_id(id).style().get(property, "");
}

class PaletteCommands : public ::testing::Test {
 protected:
  // Palettes are looked up only in the fixture folder. INKSCAPE_PROFILE_DIR is pointed at a
  // scratch folder so that commands which find the editor's palette folder write there. The old
  // value is saved so TearDown can restore it.
  void SetUp() override {
    set_palette_dirs({fixture("palettes")});
    const char* old = std::getenv("INKSCAPE_PROFILE_DIR");
    old_profile_ = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("INKSCAPE_PROFILE_DIR", profile_.path().c_str(), 1);
  }
  // Restores the development palette folder, and restores the variable or unsets it if it was
  // absent before.
  void TearDown() override {
    set_palette_dirs({development_palettes_dir()});
    if (old_profile_) {
      ::setenv("INKSCAPE_PROFILE_DIR", old_profile_->c_str(), 1);
    } else {
      ::unsetenv("INKSCAPE_PROFILE_DIR");
    }
  }
  // Creates the profile's palette folder on demand. Tests that need the folder call this; tests
  // that need it absent never do, or remove it.
  fs::path profile_palettes() const {
    fs::create_directories(profile_.path() / "palettes");
    return profile_.path() / "palettes";
  }

  // Members are built before SetUp and destroyed after TearDown, so the profile folder exists for
  // as long as the variable points at it.
  Scratch scratch_;
  Scratch profile_;
  std::optional<std::string> old_profile_;
};

// Five elements in four colour runs: red, red, green, blue, red.
const std::string FIVE_ELEMENTS = design(
    "<path id='a' d='M 0,0 L 50,0' style='fill:none;stroke:#ff0000'/>"
    "<path id='b' d='M 0,10 L 50,10' style='fill:none;stroke:#ff0000'/>"
    "<path id='c' d='M 0,20 h 20 v 20 h -20 Z' style='fill:#00ff00'/>"
    "<g style='stroke:#0000ff'><path id='d' d='M 0,50 L 50,50' style='fill:none'/></g>"
    "<path id='e' d='M 0,60 L 50,60' style='fill:none;stroke:#ff0000'/>");

// A thread list laid out with a numbered "Thread Order" section, each colour in parentheses,
// followed by a "Thread Used" section.
const std::string THREE_THREADS =
    "Thread Order\n"
    "===========================\n\n"
    "1 Sugar Pink #1624 - Acme (#f0bad4)\n"
    "2 Leaf #1003 - Acme (#14c814)\n"
    "3 Deep Blue #1002 - Acme (#0a0afa)\n\n"
    "Thread Used\n"
    "===========================\n\n"
    "Sugar Pink #1624 - Acme (#f0bad4)\n";

TEST_F(PaletteCommands, ThreadListRecoloursRunsInSewingOrder) {
  const fs::path list = scratch_.write("list.txt", THREE_THREADS);
  // Runs outside the selected element change as well. Consecutive same-coloured elements form one
  // run: a and b form the first run, c the second and d the third. e is red again but starts a
  // fourth run, so it is not joined to the first.
  Outcome r = run<ApplyThreadlist>(scratch_, FIVE_ELEMENTS, {"--filepath=" + list.string(), "--id=a"});
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  const host::Document& doc = *r.document;
  EXPECT_EQ(style_of(doc, "a", "stroke"), "#f0bad4");
  EXPECT_EQ(style_of(doc, "b", "stroke"), "#f0bad4");
  EXPECT_EQ(style_of(doc, "c", "fill"), "#14c814");
  // The inherited colour is set on the element itself; the group keeps its own.
  EXPECT_EQ(style_of(doc, "d", "stroke"), "#0a0afa");
  EXPECT_EQ(doc.get_element_by_id("d").parent().style().get("stroke", ""), "#0000ff");
  // The fourth run has no entry left.
  EXPECT_EQ(style_of(doc, "e", "stroke"), "#ff0000");
}

TEST_F(PaletteCommands, ThreadListWrittenByThreadListRoundTrips) {
  // Write the list of one design and apply it to a copy recoloured by hand.
  const std::string original = design(
      "<path id='a' d='M 0,0 L 50,0' style='fill:none;stroke:#123456'/>"
      "<path id='b' d='M 0,10 L 50,10' style='fill:none;stroke:#abcdef'/>");
  ThreadList writer;
  RunResult list = run_in_process(writer, {scratch_.write("original.svg", original).string()});
  ASSERT_EQ(list.status, 0) << list.err;
  const fs::path list_file = scratch_.write("original.txt", list.out);
  const std::string changed = design(
      "<path id='a' d='M 0,0 L 50,0' style='fill:none;stroke:#000000'/>"
      "<path id='b' d='M 0,10 L 50,10' style='fill:none;stroke:#ffffff'/>");
  // Applying the list to a design whose colours were changed by hand restores the original hex
  // values run by run.
  Outcome r = run<ApplyThreadlist>(scratch_, changed, {"--filepath=" + list_file.string()});
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  EXPECT_EQ(style_of(*r.document, "a", "stroke"), "#123456");
  EXPECT_EQ(style_of(*r.document, "b", "stroke"), "#abcdef");
}

TEST_F(PaletteCommands, OtherThreadListsAreReadByCatalogueNumbers) {
  const fs::path list = scratch_.write("other.txt", "Colours of the order\n1 1003 leaf\n2 #1001\n");
  Outcome r = run<ApplyThreadlist>(scratch_, FIVE_ELEMENTS,
                               {"--filepath=" + list.string(), "--method=2", "--palette=Acme 5"});
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  EXPECT_EQ(style_of(*r.document, "a", "stroke"), "#14c814");
  EXPECT_EQ(style_of(*r.document, "c", "fill"), "#fa0a0a");
  EXPECT_EQ(style_of(*r.document, "d", "stroke"), "");
}

TEST_F(PaletteCommands, MachineColourFileGivesColoursAndCutworkNeedles) {
  embroidery::Pattern pattern;
  embroidery::Thread first;
  first.color = 0x112233;
  // "Cut 3" in the thread description becomes cutwork needle 3 on the elements of that colour. The
  // second thread's element gets no needle.
  first.description = "Cut 3";
  embroidery::Thread second;
  second.color = 0x445566;
  second.description = "Rose";
  pattern.threads = {first, second};
  const fs::path file = scratch_.path() / "colours.inf";
  // Written as it is: encoding keeps only the threads that stitches use.
  embroidery::WriteSettings settings;
  settings.encode = false;
  {
    std::ofstream out(file, std::ios::binary);
    embroidery::write(pattern, out, "inf", settings);
  }
  Outcome r = run<ApplyThreadlist>(scratch_, FIVE_ELEMENTS, {"--filepath=" + file.string()});
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  EXPECT_EQ(style_of(*r.document, "a", "stroke"), "#112233");
  EXPECT_EQ(r.document->get_element_by_id("a").get("velunda:cutwork_needle", ""), "3");
  EXPECT_EQ(style_of(*r.document, "c", "fill"), "#445566");
  EXPECT_FALSE(r.document->get_element_by_id("c").has("velunda:cutwork_needle"));
}

TEST_F(PaletteCommands, ThreadListRefusalsLeaveTheDocumentAlone) {
  fs::create_directories(scratch_.path() / "folder");
  // Named pipes in place of files would block a reader for ever.
  const fs::path fifo = scratch_.path() / "pipe.col";
  const fs::path text_fifo = scratch_.path() / "pipe.txt";
  // mkfifo creates named pipes with the extensions that pick the colour-file reader (.col) and the
  // thread-list reader (.txt).
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(text_fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> messages;
  } cases[] = {
      {{"--filepath=" + (scratch_.path() / "missing.txt").string()}, {"File not found."}},
      {{}, {"File not found."}},
      {{"--filepath=" + (scratch_.path() / "folder").string()},
       {"The filepath specified is not a file but a dictionary.\nPlease choose a threadlist file to import."}},
      {{"--filepath=" + scratch_.write("nothing.txt", "no thread here\n1 nor here\n").string()},
       {"Couldn't find any matching colors in the file.", "Please try to import as \"other threadlist\""}},
      {{"--filepath=" + scratch_.write("numbers.txt", "1 999\n").string(), "--method=2", "--palette=Acme 5"},
       {"Couldn't find any matching colors in the file.", "Please chose an other color palette for your design."}},
      {{"--filepath=" + scratch_.write("bad.inf", "not a colour file").string()}, {"cannot read the color file"}},
      {{"--filepath=" + fifo.string()}, {"cannot read the color file", "not a regular file"}},
      {{"--filepath=" + text_fifo.string()}, {"cannot read the thread list"}},
  };
  for (const Case& c : cases) {
    // The first argument names the failing case; the case with no path at all gets its own label.
    SCOPED_TRACE(c.args.empty() ? "no path" : c.args.front());
    Outcome r = run<ApplyThreadlist>(scratch_, FIVE_ELEMENTS, c.args);
    // Each refusal exits with status 1, writes no document, and shows every message listed for its
    // case.
    EXPECT_EQ(r.result.status, 1);
    EXPECT_EQ(r.result.out, "");
    for (const std::string& message : c.messages) EXPECT_NE(r.result.err.find(message), std::string::npos) << r.result.err;
  }
}

TEST_F(PaletteCommands, PaletteToTextListsThreadsFiveUnitsApart) {
  Outcome r = run<PaletteToText>(scratch_, design(""), {"--file=" + fixture("palettes/Velunda Acme.gpl").string()});
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  // The palette layer is a direct child of the root and takes the palette's name in its label.
  host::Element layer = r.document->get_element_by_id(PALETTE_LAYER_ID);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer.parent(), r.document->root());
  EXPECT_EQ(layer.label(), "Thread Palette: Acme 5");
  std::vector<host::Element> texts = layer.child_list();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text_content(), "Signal Red 1001");
  // Fill colours are written as uppercase hex with a 4px font size. Lines are spaced 5 units
  // apart; the first y is written "0" and the ones after it "5.0" and "10.0".
  EXPECT_EQ(texts[0].get("style", ""), "fill:#FA0A0A;font-size:4px;");
  EXPECT_EQ(texts[0].get("y", ""), "0");
  EXPECT_EQ(texts[1].get("y", ""), "5.0");
  EXPECT_EQ(texts[2].get("y", ""), "10.0");
  EXPECT_EQ(texts[2].get("x", ""), "0");
}

TEST_F(PaletteCommands, PaletteToTextNamesBadLinesAndRefusesNonPalettes) {
  const fs::path bad_lines = scratch_.write(
      "bad.gpl", "GIMP Palette\nName: Velunda: Odd\nColumns: 4\n#\n1 2 3 Good 7\n4 5 Pink\n\n# note\n9 9 nine X 1\n");
  Outcome r = run<PaletteToText>(scratch_, design(""), {"--file=" + bad_lines.string()});
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  EXPECT_NE(r.result.err.find("skipped: 6, 9"), std::string::npos) << r.result.err;
  EXPECT_EQ(r.document->get_element_by_id(PALETTE_LAYER_ID).child_list().size(), 1u);

  // A missing file and a file without the palette header are both refused with status 1.
  for (const auto& [path, message] :
       {std::pair<std::string, std::string>{(scratch_.path() / "none.gpl").string(), "File does not exist."},
        {scratch_.write("text.gpl", "Just some text\n").string(), "Cannot read palette: invalid GIMP palette header"}}) {
    Outcome refused = run<PaletteToText>(scratch_, design(""), {"--file=" + path});
    EXPECT_EQ(refused.result.status, 1);
    EXPECT_NE(refused.result.err.find(message), std::string::npos) << refused.result.err;
  }
}

TEST_F(PaletteCommands, PaletteToTextTwiceKeepsBothLayersWithTheirOwnIds) {
  const std::string palette = "--file=" + fixture("palettes/Velunda Acme.gpl").string();
  Outcome first = run<PaletteToText>(scratch_, design(""), {palette});
  Outcome second = run<PaletteToText>(scratch_, first.result.out, {palette});
  std::set<std::string> ids;
  int layers = 0;
  // Runs the command again on its own output. insert().second is false for an id already seen, so
  // any id the second layer reused from the first would fail the check.
  for (host::Element e : second.document->root().descendants()) {
    if (e.label().starts_with("Thread Palette")) ++layers;
    if (auto id = e.id()) {
      EXPECT_TRUE(ids.insert(*id).second) << *id;
    }
  }
  EXPECT_EQ(layers, 2);
}

TEST(GeneratePaletteText, LinesAreAlignedAsThePaletteFormatReadsThem) {
  std::vector<ThreadColor> threads = {thread_from_text("Sugar Pink 1624", ThreadColor("#F0BAD4")),
                                      thread_from_text("Pink", ThreadColor("#0A0B0C")),
                                      thread_from_text("1999", ThreadColor("#000000"))};
  // Each RGB value is right-aligned in three places and followed by a tab. Names are right-aligned
  // so that they end at column 30, then four spaces and the number follow. "Sugar Pink" gets 20
  // spaces (20 + 10 = 30) and "Pink" 26 (26 + 4). A text with no name and number pair gets number
  // 0, so "1999" alone becomes a name.
  const std::string expected = std::string("GIMP Palette\nName: Velunda: Acme\nColumns: 4\n# RGB Value\t") +
                               std::string(20, ' ') + "Color Name   Number\n" +
                               "240\t186\t212\t" + std::string(20, ' ') + "Sugar Pink    1624\n" +
                               " 10\t 11\t 12\t" + std::string(26, ' ') + "Pink    0\n" +
                               "  0\t  0\t  0\t" + std::string(26, ' ') + "1999    0";
  EXPECT_EQ(palette_file_text("Acme", threads), expected);
  // Reading the same text back gives the name without the "Velunda: " prefix, and each name and
  // number separated again.
  ThreadPalette read = ThreadPalette::from_text(expected);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read.name(), "Acme");
  EXPECT_EQ(read.threads()[0].color.name, "Sugar Pink");
  EXPECT_EQ(read.threads()[0].color.number, "1624");
  EXPECT_EQ(read.threads()[1].color.name, "Pink");
  EXPECT_EQ(read.threads()[1].color.number, "0");
}

// Texts for a palette: one in a group, one without fill, one of two lines.
const std::string PALETTE_TEXTS = design(
    "<g id='group'><text id='t1' style='fill:#f0bad4'>Sugar Pink 1624</text>"
    "<text id='t2'>No fill 5</text></g>"
    "<text id='t3' style='fill:#14c814'>Leaf\n  Green</text>");

TEST_F(PaletteCommands, GeneratePaletteWritesTheSelectedTextsAndInstallsThem) {
  const fs::path folder = profile_palettes();
  // Selecting the group takes the texts inside it. t2 has no fill and is skipped, which leaves two
  // threads. "Leaf\n  Green" becomes the single name "Leaf Green" with number 0. The file is named
  // after the palette with the program's prefix.
  Outcome r = run<GeneratePalette>(scratch_, PALETTE_TEXTS, {"--palette_name=Home Made", "--id=group", "--id=t3"});
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  const fs::path file = folder / "Velunda Home Made.gpl";
  ASSERT_TRUE(fs::exists(file));
  ThreadPalette palette = ThreadPalette::from_file(file);
  ASSERT_TRUE(palette.is_gimp_palette());
  EXPECT_EQ(palette.name(), "Home Made");
  ASSERT_EQ(palette.size(), 2u);
  EXPECT_EQ(palette.threads()[0].color.to_hex_str(), "#F0BAD4");
  EXPECT_EQ(palette.threads()[0].color.number, "1624");
  EXPECT_EQ(palette.threads()[1].color.name, "Leaf Green");
  EXPECT_EQ(palette.threads()[1].color.number, "0");
  // The catalog finds it in the editor's folder, before the bundled ones.
  set_palette_dirs({folder, fixture("palettes")});
  EXPECT_TRUE(thread_catalog()->get_palette_by_name("Home Made"));
}

TEST_F(PaletteCommands, PaletteToTextThenGeneratePaletteRoundTrips) {
  Outcome shown = run<PaletteToText>(scratch_, design(""), {"--file=" + fixture("palettes/Velunda Acme.gpl").string()});
  ASSERT_EQ(shown.result.status, 0);
  // The palette layer shown by the first run is selected by its id and written to an explicit
  // folder.
  Outcome generated = run<GeneratePalette>(scratch_, shown.result.out,
                                       {"--palette_name=Copy", "--palette_folder=" + scratch_.path().string(),
                                        std::string("--id=") + PALETTE_LAYER_ID});
  ASSERT_EQ(generated.result.status, 0) << generated.result.err;
  ThreadPalette original = ThreadPalette::from_file(fixture("palettes/Velunda Acme.gpl"));
  ThreadPalette copy = ThreadPalette::from_file(scratch_.path() / "Velunda Copy.gpl");
  // Same count, colours, names and numbers in the same order: showing a palette as text and
  // generating it back loses nothing.
  ASSERT_EQ(copy.size(), original.size());
  for (std::size_t i = 0; i < copy.size(); ++i) {
    EXPECT_EQ(copy.threads()[i].color.rgb, original.threads()[i].color.rgb);
    EXPECT_EQ(copy.threads()[i].color.name, original.threads()[i].color.name);
    EXPECT_EQ(copy.threads()[i].color.number, original.threads()[i].color.number);
  }
}

TEST_F(PaletteCommands, GeneratePaletteRefusals) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--id=t1"}, "Please specify a name for your color palette."},
      {{"--palette_name=A", "--palette_folder=" + (scratch_.path() / "nowhere").string(), "--id=t1"},
       "Unkown directory path."},
      {{"--palette_name=A", "--id=t1"},
       "Velunda cannot find your palette folder automatically. Please enter the path manually."},
      {{"--palette_name=A", "--palette_folder=" + scratch_.path().string()},
       "No element selected.\n\nPlease select at least one text element with a fill color."},
      {{"--palette_name=A", "--palette_folder=" + scratch_.path().string(), "--id=t2"},
       "We couldn't find any fill colors on your text elements."},
      {{"--palette_name=../../escape", "--palette_folder=" + scratch_.path().string(), "--id=t1"},
       "cannot hold slashes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Outcome r = run<GeneratePalette>(scratch_, PALETTE_TEXTS, c.args);
    // Every refusal exits with status 1.
    EXPECT_EQ(r.result.status, 1);
    EXPECT_NE(r.result.err.find(c.message), std::string::npos) << r.result.err;
  }
  // No file was created two levels up, and no palette of any name was created in the scratch
  // folder.
  EXPECT_FALSE(fs::exists(scratch_.path().parent_path().parent_path() / "escape.gpl"));
  for (const auto& entry : fs::directory_iterator(scratch_.path()))
    EXPECT_NE(entry.path().extension(), ".gpl") << entry.path();
}

// Forty coloured texts: a palette of about 2 kB.
std::string many_palette_texts() {
  // Forty texts, each with its own colour. Red rises by 6 from 0 to 234 while green falls from 255
  // to 21, and blue stays 128. Each line is "Thread number i" followed by its number, 1000 + i.
  std::string body = "<g id='many'>";
  for (int i = 0; i < 40; ++i) {
    char colour[8];
    // Six hex digits plus the terminating NUL fit the 8-byte buffer.
    std::snprintf(colour, sizeof colour, "%02x%02x%02x", i * 6, 255 - i * 6, 128);
    body += "<text style='fill:#" + std::string(colour) + "'>Thread number " + std::to_string(i) + " " +
            std::to_string(1000 + i) + "</text>";
  }
  return design(body + "</g>");
}

// A palette written over a symbolic link replaces the link; the file it
// pointed at is never written.
TEST_F(PaletteCommands, PaletteWritersReplaceALinkInsteadOfWritingThroughIt) {
  const fs::path folder = profile_palettes();
  const fs::path victim = scratch_.write("victim.txt", "not a palette");
  const std::string source_text = "GIMP Palette\nName: Velunda: Mine\nColumns: 4\n#\n1 2 3 One 1\n";
  const fs::path source = scratch_.write("mine.gpl", source_text);
  // Both links point at `victim` and carry the names the generate and install commands will write.
  fs::create_symlink(victim, folder / "Velunda Linked.gpl");
  fs::create_symlink(victim, folder / "Velunda mine.gpl");

  Outcome generated = run<GeneratePalette>(
      scratch_, PALETTE_TEXTS, {"--palette_name=Linked", "--palette_folder=" + folder.string(), "--id=t1"});
  ASSERT_EQ(generated.result.status, 0) << generated.result.err;
  // "mine.gpl" is installed as "Velunda mine.gpl", the second link's name.
  Outcome installed = run<InstallCustomPalette>(scratch_, design(""), {"--filepath=" + source.string()});
  ASSERT_EQ(installed.result.status, 0) << installed.result.err;

  // The file behind the links is unchanged.
  EXPECT_EQ(testing::slurp(victim), "not a palette");
  for (const char* name : {"Velunda Linked.gpl", "Velunda mine.gpl"}) {
    EXPECT_FALSE(fs::is_symlink(folder / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
    // A new palette is readable by everyone, as palettes usually are.
    EXPECT_EQ(fs::status(folder / name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read)
        << name;
  }
  // The installed palette holds the source text byte for byte.
  EXPECT_EQ(testing::slurp(folder / "Velunda mine.gpl"), source_text);
  EXPECT_TRUE(ThreadPalette::from_file(folder / "Velunda Linked.gpl").is_gimp_palette());
}

// On a disk that fills up, an existing palette stays whole, no half file
// is left, and the command says so with a status other than 0.
TEST_F(PaletteCommands, PaletteWritersOnAFullDiskKeepTheOldFileAndFail) {
  const fs::path folder = profile_palettes();
  const std::string old_text = "GIMP Palette\nName: Velunda: Old\nColumns: 4\n#\n1 2 3 Old 1\n";
  // Both palettes already exist before the runs and must survive them unchanged.
  std::ofstream(folder / "Velunda Big.gpl") << old_text;
  std::ofstream(folder / "Velunda big source.gpl") << old_text;
  const fs::path document = scratch_.write("many.svg", many_palette_texts());
  const fs::path big_source = scratch_.write("big source.gpl", "");
  // Written without the limit: over 1 kB of thread lines.
  {
    std::ofstream out(big_source);
    out << "GIMP Palette\nName: Big\nColumns: 4\n#\n";
    // A hundred thread lines written directly, so the source palette is large before any limit
    // applies.
    for (int i = 0; i < 100; ++i) out << "10 20 30 Thread " << i << " " << i << "\n";
  }
  const fs::path user = scratch_.path() / "user";
  fs::create_directories(user);

  struct Case {
    std::string args, installed, message;
  } cases[] = {
      {"--extension=generate_palette --palette_name=Big --palette_folder=" + folder.string() + " --id=many " +
           document.string(),
       "Velunda Big.gpl", "cannot write the palette file"},
      {"--extension=install_custom_palette '--filepath=" + big_source.string() + "' " + document.string(),
       "Velunda big source.gpl", "wasn't able to copy your palette file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed);
    RunResult r = testing::run_executable_on_full_disk(c.args, 1024, user);
    // The status is not 0, the error names the failed write or copy, and the palette keeps its old
    // text.
    EXPECT_NE(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(testing::slurp(folder / c.installed), old_text);
  }
  // No temporary file is left beside the palettes.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  // Only the two palettes remain in the folder, so no partial or temporary file was left by either
  // command.
  EXPECT_EQ(names, (std::set<std::string>{"Velunda Big.gpl", "Velunda big source.gpl"}));
}

TEST_F(PaletteCommands, InstallCustomPaletteCopiesUnderAVelundaName) {
  const fs::path folder = profile_palettes();
  const std::string text = "GIMP Palette\nName: Velunda: Acme\nColumns: 4\n#\n1 2 3 One 1\n";
  // A plain name gets the prefix added, and a name that already has it is kept as it is rather
  // than prefixed twice.
  for (const auto& [source, installed] : {std::pair<std::string, std::string>{"acme.gpl", "Velunda acme.gpl"},
                                          {"Velunda acme2.gpl", "Velunda acme2.gpl"}}) {
    Outcome r = run<InstallCustomPalette>(scratch_, design(""), {"--filepath=" + scratch_.write(source, text).string()});
    EXPECT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_TRUE(fs::exists(folder / installed)) << installed;
  }
  // Installing the installed file again is no error.
  Outcome again = run<InstallCustomPalette>(scratch_, design(""), {"--filepath=" + (folder / "Velunda acme.gpl").string()});
  EXPECT_EQ(again.result.status, 0) << again.result.err;
  EXPECT_EQ(testing::slurp(folder / "Velunda acme.gpl"), text);
}

TEST_F(PaletteCommands, InstallCustomPaletteRefusals) {
  const std::string palette = "GIMP Palette\nName: X\n";
  struct Case {
    std::string path;
    bool with_folder;
    std::string message;
  } cases[] = {
      {(scratch_.path() / "missing.gpl").string(), true, "File does not exist."},
      {scratch_.path().string(), true, "File does not exist."},
      {scratch_.write("colours.txt", palette).string(), true, "Wrong file type. Velunda only accepts gpl color palettes."},
      {scratch_.write("junk.gpl", "junk").string(), true, "Cannot read palette: invalid GIMP palette header"},
      {scratch_.write("fine.gpl", palette).string(), false,
       "Velunda cannot find your palette folder automatically. Please install your palette manually."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.with_folder) profile_palettes();
    else fs::remove_all(profile_.path() / "palettes");
    Outcome r = run<InstallCustomPalette>(scratch_, design(""), {"--filepath=" + c.path});
    EXPECT_EQ(r.result.status, 1);
    EXPECT_NE(r.result.err.find(c.message), std::string::npos) << r.result.err;
  }
  // The unreadable palette was not copied in.
  EXPECT_FALSE(fs::exists(profile_.path() / "palettes" / "Velunda junk.gpl"));
}

TEST(PaletteSplitText, LinesReversedWithoutEmptyOnes) {
  auto doc = host::Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd'>"
      "<text id='spans'><tspan sodipodi:role='line'>Red 1</tspan><tspan sodipodi:role='line'> </tspan>"
      "<tspan sodipodi:role='line'>Blue <tspan>2</tspan></tspan></text>"
      "<text id='plain'>One\n\nTwo\r\nThree</text></svg>");
  // Lines come from the tspans with role "line". Nested tspan text is joined ("Blue 2"), a line
  // holding only a space is dropped, and the order is reversed.
  EXPECT_EQ(text_lines_reversed(doc->get_element_by_id("spans")), (std::vector<std::string>{"Blue 2", "Red 1"}));
  // Plain text is split at "\n" and at "\r\n", empty lines are dropped, and the order is reversed.
  EXPECT_EQ(text_lines_reversed(doc->get_element_by_id("plain")),
            (std::vector<std::string>{"Three", "Two", "One"}));
}

TEST_F(PaletteCommands, PaletteSplitTextNeedsASelection) {
  // No --id means nothing is selected.
  Outcome r = run<PaletteSplitText>(scratch_, PALETTE_TEXTS, {});
  EXPECT_NE(r.result.err.find("Please select one or more text elements to split lines."), std::string::npos);
}

}  // namespace
}  // namespace velunda

namespace velunda {
namespace {

// The editor measures the text: each line becomes a text of its own, the
// bottom line lowest, inside the text's box and with its transform.
TEST_F(PaletteCommands, PaletteSplitTextStacksLinesInTheTextsBox) {
  // The text flows into rect r, has a transform, and has two lines. The line height is 5px x 1.25
  // = 6.25, so the second baseline is at 26.25.
  const std::string svg = design(
      "<rect id='r' x='0' y='0' width='5' height='5' style='fill:#000000'/>"
      "<text id='lines' x='10' y='20' transform='translate(1,2)' "
      "style='font-size:5px;line-height:1.25;fill:#f0bad4;shape-inside:url(#r)'>"
      "<tspan sodipodi:role='line' x='10' y='20'>Sugar Pink 1624</tspan>"
      "<tspan sodipodi:role='line' x='10' y='26.25'>Leaf 1003</tspan></text>");
  Outcome r = run<PaletteSplitText>(scratch_, svg, {"--id=lines"});
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  const host::Document& doc = *r.document;
  // The original text is removed and only the split lines remain.
  EXPECT_FALSE(doc.get_element_by_id("lines"));
  host::Element layer = doc.get_element_by_id("layer1");
  std::vector<host::Element> texts;
  // Only text children are collected, so the rect is left out.
  for (host::Element child : layer.children())
    if (child.is(host::Tag::Text)) texts.push_back(child);
  ASSERT_EQ(texts.size(), 2u);
  // Inserted bottom line first, each as the first child: the top line leads.
  EXPECT_EQ(layer.first_child(), texts[0]);
  EXPECT_EQ(texts[0].text_content(), "Sugar Pink 1624");
  EXPECT_EQ(texts[1].text_content(), "Leaf 1003");
  const double top_y = std::stod(texts[0].get("y", "0"));
  const double bottom_y = std::stod(texts[1].get("y", "0"));
  EXPECT_GT(bottom_y, top_y);
  // The box's bottom is near the second line's baseline; its left edge near x 10.
  EXPECT_NEAR(bottom_y, 26.25, 2.5);
  EXPECT_NEAR(std::stod(texts[0].get("x", "0")), 10, 1.0);
  for (host::Element text : texts) {
    // Each new text keeps the transform and fill of the original but not its shape-inside, so it
    // no longer flows into the rect.
    EXPECT_EQ(text.get("transform", ""), "translate(1,2)");
    EXPECT_FALSE(text.style().has("shape-inside"));
    EXPECT_EQ(text.style().get("fill"), "#f0bad4");
  }
}

}  // namespace
}  // namespace velunda

#include "elements/discovery.hpp"
#include "extensions/apply_palette.hpp"
#include "svg/tags.hpp"

namespace velunda {
namespace {

TEST(ApplyPaletteColours, NearestThreadsForFillsStrokesAndGradientStops) {
  register_velunda_namespace();
  // Gradient "grad" takes its stops from "stops" through xlink:href. The first stop sets its
  // colour in style, the second as an attribute. The line inherits its stroke from a group, and
  // "copy" is a use clone of "fill".
  auto doc = host::Document::load_string(design(
      "<defs><linearGradient id='stops'><stop offset='0' style='stop-color:#ee1111'/>"
      "<stop offset='1' stop-color='#1111ee'/></linearGradient>"
      "<linearGradient id='grad' xlink:href='#stops' x1='0' x2='1'/></defs>"
      "<path id='fill' d='M 0,0 h 20 v 20 h -20 Z' style='fill:#22dd22'/>"
      "<path id='graded' d='M 30,0 h 20 v 20 h -20 Z' style='fill:url(#grad)'/>"
      "<g style='stroke:#0000ee'><path id='line' d='M 0,50 L 50,50' style='fill:none'/></g>"
      "<use id='copy' xlink:href='#fill' x='60'/>"));
  ThreadPalette palette = ThreadPalette::from_file(fixture("palettes/Velunda Acme.gpl"));
  // Every node in the document is turned into an element and recoloured to the nearest palette
  // threads.
  ElementList elements = nodes_to_elements(iterate_nodes(doc->root()));
  apply_palette_to_elements(elements, palette);
  // #22dd22 maps to the nearest thread, written in uppercase hex.
  EXPECT_EQ(doc->get_element_by_id("fill").style().get("fill"), "#14C814");
  // The gradient keeps its reference; the stops it takes from the other
  // gradient change, in style and attribute alike.
  EXPECT_EQ(doc->get_element_by_id("graded").style().get("fill"), "url(#grad)");
  std::vector<host::Element> stops = doc->get_element_by_id("stops").child_list();
  ASSERT_EQ(stops.size(), 2u);
  // The stops are found through the linked gradient and recoloured. The attribute on the second
  // stop changes too, so the old colour does not remain there.
  EXPECT_EQ(stops[0].style_value("stop-color"), "#FA0A0A");
  EXPECT_EQ(stops[1].style_value("stop-color"), "#0A0AFA");
  EXPECT_EQ(stops[1].get("stop-color", ""), "#0A0AFA");
  // The inherited stroke is now set on the line itself.
  EXPECT_EQ(doc->get_element_by_id("line").style().get("stroke"), "#0A0AFA");
  // The clone changes nothing of its own.
  EXPECT_FALSE(doc->get_element_by_id("copy").has("style"));
}

}  // namespace
}  // namespace velunda
