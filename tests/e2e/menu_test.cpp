// The menu table and the extension description files written from it.
#include <gtest/gtest.h>

#include <set>

#include "extensions/menu.hpp"
#include "extensions/base.hpp"
#include "extensions/registry.hpp"
#ifdef VELUNDA_WINDOW_COMMANDS
#include "extensions/window_commands.hpp"
#endif

namespace velunda {
namespace {

using Kind = host::OptionParser::Kind;

#ifdef VELUNDA_WINDOW_COMMANDS
// velunda_inx installs the window commands before writing the menu files.
const bool window_commands_installed = [] {
  // The lambda runs during static initialisation, so the window commands are installed before any
  // test reads the command table, as they are when the menu files are written.
  install_window_commands(window_command_entries());
  return true;
}();
#endif

// Each command in the table must resolve to a menu entry. A failure names the command that lacks
// one.
TEST(Menu, EveryCommandOfTheTableHasAMenuEntry) {
  for (const CommandEntry& command : extensions())
    EXPECT_NE(find_menu_entry(command.name), nullptr) << command.name;
}

// The ignored "notebook" option is left out, so four remain. They come back sorted by name (flag,
// mode, size, width), not in the order added. Each default sits in the variant alternative for its
// kind, for example long long for integers.
TEST(Menu, DeclaredOptionsListKindsAndDefaultsButNotIgnoredOnes) {
  host::OptionParser parser;
  parser.add_integer("size", 100);
  parser.add_boolean("flag", true);
  parser.add_decimal("width", 0.5);
  parser.add_string("mode", "simple");
  parser.ignore("notebook");
  const auto declared = parser.declared_options();
  ASSERT_EQ(declared.size(), 4u);
  EXPECT_EQ(declared[0].name, "flag");
  EXPECT_EQ(declared[0].kind, Kind::Boolean);
  EXPECT_EQ(std::get<bool>(declared[0].default_value), true);
  EXPECT_EQ(declared[1].name, "mode");
  EXPECT_EQ(std::get<std::string>(declared[1].default_value), "simple");
  EXPECT_EQ(declared[2].name, "size");
  EXPECT_EQ(std::get<long long>(declared[2].default_value), 100);
  EXPECT_EQ(declared[3].kind, Kind::Decimal);
  EXPECT_EQ(std::get<double>(declared[3].default_value), 0.5);
}

// Inkscape adds "..." itself to entries that open a dialog.
TEST(Menu, LabelsLeaveTheEllipsisToInkscape) {
  // Each label must be non-empty and must not end with the "..." that the editor adds on its own.
  for (const MenuEntry& entry : menu_entries()) {
    EXPECT_FALSE(entry.label.ends_with("...")) << entry.command;
    EXPECT_FALSE(entry.label.empty()) << entry.command;
  }
}

TEST(Menu, OptionLabelsReadAsWords) {
  struct Case {
    const char* name;
    const char* label;
  };
  // Underscores and hyphens become spaces and the first letter is capitalised. "dpi" becomes
  // "Dpi", and an empty name stays empty.
  for (const Case& c : {Case{"max_stitch_length", "Max stitch length"}, Case{"render-mode", "Render mode"},
                        Case{"dpi", "Dpi"}, Case{"", ""}})
    EXPECT_EQ(option_label(c.name), c.label) << c.name;
}

TEST(Menu, EffectCarriesDeclaredOptionsWithDefaults) {
  // The label holds a '&', so the test can check that it is escaped in the generated XML.
  const MenuEntry entry{"demo", "Tools: Fill", "Demo & Test"};
  const std::vector<host::OptionParser::DeclaredOption> options = {
      {"count", Kind::Integer, 300LL},
      {"width", Kind::Decimal, 0.3},
      {"flag", Kind::Boolean, true},
      {"mode", Kind::String, std::string("a<b")},
  };
  // The last argument is the command path. It appears as the command element's text.
  const std::string text = effect_inx("demo", entry, options, "bin/velunda");
  // The string default "a<b" must come out escaped. Numbers declared without a range get the
  // ±1000000 bounds, and decimals get precision 2.
  for (const char* expected : {
           "<name>Demo &amp; Test</name>",
           "<id>org.velunda.demo</id>",
           "<param name=\"extension\" type=\"string\" gui-hidden=\"true\">demo</param>",
           "type=\"int\" min=\"-1000000\" max=\"1000000\">300</param>",
           "gui-text=\"Width\" type=\"float\" precision=\"2\" min=\"-1000000\" max=\"1000000\">0.3</param>",
           "type=\"bool\">true</param>",
           "type=\"string\">a&lt;b</param>",
           "<submenu name=\"Velunda\">\n        <submenu name=\"Tools: Fill\"/>",
           "<command location=\"inx\">bin/velunda</command>",
       })
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST(Menu, EffectWithoutSubmenuSitsDirectlyUnderVelunda) {
  // An empty submenu gives a self-closing top submenu with no nested one.
  const std::string text = effect_inx("params", MenuEntry{"params", "", "Params"}, {}, "velunda");
  EXPECT_NE(text.find("<submenu name=\"Velunda\"/>"), std::string::npos) << text;
}

TEST(Menu, SaveAndOpenFilesCallTheFileCommands) {
  // The two trailing flags are passed as true, so dst is treated as both readable and writable
  // here.
  const embroidery::FormatInfo dst{"dst", "Tajima Embroidery Format", "embroidery", true, true};
  const std::string out = output_inx(dst, "bin/velunda");
  EXPECT_NE(out.find("<name>Velunda: Tajima Embroidery Format (*.dst)</name>"), std::string::npos);
  // The hidden parameter carries "output", so the save file runs the output command with the
  // format named in a second hidden parameter.
  EXPECT_NE(out.find("gui-hidden=\"true\">output</param>"), std::string::npos);
  EXPECT_NE(out.find("<param name=\"format\" type=\"string\" gui-hidden=\"true\">dst</param>"), std::string::npos);
  EXPECT_NE(out.find("<extension>.dst</extension>"), std::string::npos);
  // Save dialogs offer the write settings, at the library's defaults.
  EXPECT_NE(out.find("<param name=\"laser_mode\" gui-text=\"Laser mode (no lock stitches)\" type=\"bool\">false"),
            std::string::npos);
  // pes_version is a pes-only setting. It is absent for dst and present for pes.
  EXPECT_EQ(out.find("pes_version"), std::string::npos);
  const embroidery::FormatInfo pes{"pes", "Brother Embroidery Format", "embroidery", true, true};
  EXPECT_NE(output_inx(pes, "bin/velunda").find("<param name=\"pes_version\""), std::string::npos);
  const std::string in = input_inx(dst, "bin/velunda");
  EXPECT_NE(in.find("gui-hidden=\"true\">input</param>"), std::string::npos);
  // The input file declares an input element but must not pass a format parameter.
  EXPECT_NE(in.find("<input>"), std::string::npos);
  // The input command takes nothing but the file's path.
  EXPECT_EQ(in.find("name=\"format\""), std::string::npos);
}

TEST(Menu, GeneratedFilesCoverCommandsAndFormats) {
  std::set<std::string> names;
  for (const InxFile& file : generate_inx_files()) {
    // insert().second is false for a repeated name, so each file name must be unique.
    EXPECT_TRUE(names.insert(file.file_name).second) << "twice: " << file.file_name;
    EXPECT_NE(file.text.find("<command location=\"inx\">bin/velunda</command>"), std::string::npos);
  }
  for (const CommandEntry& command : extensions()) {
    // Effect files exist exactly for commands that are neither development-only nor file commands.
    const bool expected = !command.development_only && !is_file_command(command.name);
    EXPECT_EQ(names.contains("velunda_" + command.name + ".inx"), expected) << command.name;
  }
  for (const embroidery::FormatInfo& format : embroidery::supported_formats()) {
    // An output file exists exactly for formats that can be written. Input files are checked only
    // in the embroidery category, and only for formats that can be read.
    EXPECT_EQ(names.contains("velunda_output_" + format.extension + ".inx"), format.writer) << format.extension;
    if (format.category == "embroidery") {
      EXPECT_EQ(names.contains("velunda_input_" + format.extension + ".inx"), format.reader) << format.extension;
    }
  }
  // csv gets no input file, while zip gets an output file.
  EXPECT_FALSE(names.contains("velunda_input_csv.inx"));
  EXPECT_TRUE(names.contains("velunda_output_zip.inx"));
}

TEST(Menu, DialogOptionsKeepTheOrderOfDeclaration) {
  host::OptionParser parser;
  parser.add_integer("zeta", 1);
  parser.add_boolean("alpha");
  parser.add_string("mid");
  // Declaring an option again replaces its default and moves it last. Unlike declared_options,
  // which sorts by name, dialog_options keeps the order of declaration.
  parser.add_integer("zeta", 2);  // declared again: replaced, and moved last
  std::vector<std::string> names;
  for (const auto& option : parser.dialog_options()) names.push_back(option.name);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "mid", "zeta"}));
  EXPECT_EQ(std::get<long long>(parser.dialog_options().back().default_value), 2);
}

TEST(Menu, DescribedOptionsBecomeRealFields) {
  host::OptionParser parser;
  parser.add_decimal("line_width", 0.3).label("Line width").unit("mm").range(0.01, 10).precision(3)
      .description("Width of the <lines>.");
  // range(1.5, 2400) on an integer gives min 2, since the lower bound is rounded up.
  parser.add_integer("dpi", 300).label("Resolution").unit("dpi").range(1.5, 2400);
  // The default "b" is moved first. A choice with an empty label shows its value, "c", instead.
  parser.add_string("mode", "b").label("Mode").choices({{"a", "First"}, {"b", "Second"}, {"c", ""}});
  parser.add_string("pick", "x").label("Pick").choices({{"x", "X"}, {"y", "Y"}}).radio();
  // hidden() keeps the field in the file but marks it gui-hidden.
  parser.add_boolean("secret", true).hidden();
  const std::string text = effect_inx("demo", MenuEntry{"demo", "", "Demo"}, parser.dialog_options(), "velunda");
  for (const char* expected : {
           "<param name=\"line_width\" gui-text=\"Line width (mm)\" gui-description=\"Width of the &lt;lines&gt;.\" "
           "type=\"float\" precision=\"3\" min=\"0.01\" max=\"10\">0.3</param>",
           // Integer fields take whole bounds, rounded inwards.
           "<param name=\"dpi\" gui-text=\"Resolution (dpi)\" type=\"int\" min=\"2\" max=\"2400\">300</param>",
           // Inkscape starts on the first option: the default goes first.
           "<param name=\"mode\" gui-text=\"Mode\" type=\"optiongroup\" appearance=\"combo\">\n"
           "    <option value=\"b\">Second</option>\n    <option value=\"a\">First</option>\n"
           "    <option value=\"c\">c</option>\n  </param>",
           "type=\"optiongroup\" appearance=\"radio\">\n    <option value=\"x\">X</option>",
           "<param name=\"secret\" gui-hidden=\"true\" type=\"bool\">true</param>",
       })
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // In the order declared.
  EXPECT_LT(text.find("line_width"), text.find("name=\"dpi\""));
  // Declaration order is checked pairwise by text position.
  EXPECT_LT(text.find("name=\"dpi\""), text.find("name=\"mode\""));
}

TEST(Menu, PagesBecomeANotebookInOrderOfFirstUse) {
  host::OptionParser parser;
  // The option without a page goes before the notebook.
  parser.add_string("name").label("Name");
  parser.add_boolean("b1").label("B1").page("Second page");
  parser.add_boolean("a1").label("A1").page("First: page");
  // b2 joins "Second page" even though a1 was declared before it. Pages keep the order of their
  // first use.
  parser.add_boolean("b2").label("B2").page("Second page");
  const std::string text = effect_inx("demo", MenuEntry{"demo", "", "Demo"}, parser.dialog_options(), "velunda");
  const auto at = [&](const std::string& part) {
    const auto position = text.find(part);
    EXPECT_NE(position, std::string::npos) << part << "\n" << text;
    return position;
  };
  const auto notebook = at("<param name=\"notebook\" type=\"notebook\">");
  const auto second = at("<page name=\"second_page\" gui-text=\"Second page\">");
  // The page name is the label in lower case, with the colon and the space each turned into an
  // underscore.
  const auto first = at("<page name=\"first__page\" gui-text=\"First: page\">");
  EXPECT_LT(at("name=\"name\""), notebook);
  EXPECT_LT(notebook, second);
  EXPECT_LT(second, at("name=\"b1\""));
  EXPECT_LT(at("name=\"b2\""), first);
  EXPECT_LT(first, at("name=\"a1\""));
  // No page follows "First: page", so exactly two pages were written.
  EXPECT_EQ(text.find("<page", first + 1), std::string::npos);
}

TEST(Menu, ClosedChoicesRefuseOtherValues) {
  host::OptionParser parser;
  parser.add_string("closed", "a").choices({{"a", "A"}, {"b", "B"}});
  parser.add_string("open", "a").choices({{"a", "A"}}).open_choices();
  struct Case {
    const char* arg;
    bool accepted;
  };
  // An empty value counts as a value outside the closed list. An open list accepts anything.
  for (const Case& c : {Case{"--closed=b", true}, Case{"--closed=c", false}, Case{"--closed=", false},
                        Case{"--open=anything", true}}) {
    if (c.accepted) {
      EXPECT_NO_THROW(parser.parse({c.arg})) << c.arg;
    } else {
      EXPECT_THROW(parser.parse({c.arg}), host::UsageError) << c.arg;
    }
  }
}

// Linear search by file name. Returns a pointer into `files`, or nullptr if no file has that name.
const InxFile* generated(const std::vector<InxFile>& files, const std::string& name) {
  for (const InxFile& file : files)
    if (file.file_name == name) return &file;
  return nullptr;
}

// The PNG commands write an image, so they are save formats, not effects
// (an effect must hand back SVG).
TEST(Menu, PngCommandsAreSaveFormats) {
  const std::vector<InxFile> files = generate_inx_files();
  for (const char* command : {"png_realistic", "png_simple"}) {
    EXPECT_TRUE(is_file_command(command));
    // A PNG command must have no effect file. The output file below takes its place.
    EXPECT_EQ(generated(files, std::string("velunda_") + command + ".inx"), nullptr) << command;
    const InxFile* file = generated(files, std::string("velunda_output_") + command + ".inx");
    ASSERT_NE(file, nullptr) << command;
    for (const std::string& expected : {
             std::string("<id>org.velunda.output.") + command + "</id>",
             std::string("gui-hidden=\"true\">") + command + "</param>",
             std::string("<output>\n    <extension>.png</extension>\n    <mimetype>image/png</mimetype>"),
             std::string("<param name=\"dpi\" gui-text=\"Resolution (dpi)\""),
             std::string("type=\"int\" min=\"1\" max=\"100000\">300</param>"),
         })
      EXPECT_NE(file->text.find(expected), std::string::npos) << expected << "\n" << file->text;
    // The output file must not also declare an effect.
    EXPECT_EQ(file->text.find("<effect"), std::string::npos);
  }
  // The line width first, then the resolution, as the simple image's options read.
  const std::string& simple = generated(files, "velunda_output_png_simple.inx")->text;
  ASSERT_NE(simple.find("gui-text=\"Line width (mm)\""), std::string::npos) << simple;
  // The line width field must come before the resolution field.
  EXPECT_LT(simple.find("gui-text=\"Line width (mm)\""), simple.find("gui-text=\"Resolution (dpi)\""));
}

// The thread list is a text file, saved like the images.
TEST(Menu, ThreadListIsATextSaveFormat) {
  const std::vector<InxFile> files = generate_inx_files();
  EXPECT_TRUE(is_file_command("thread_list"));
  // thread_list gets only an output file, with a .txt extension and a plain text MIME type.
  EXPECT_EQ(generated(files, "velunda_thread_list.inx"), nullptr);
  const InxFile* file = generated(files, "velunda_output_thread_list.inx");
  ASSERT_NE(file, nullptr);
  EXPECT_NE(file->text.find("<output>\n    <extension>.txt</extension>\n    <mimetype>text/plain</mimetype>"),
            std::string::npos)
      << file->text;
  EXPECT_NE(file->text.find("gui-hidden=\"true\">thread_list</param>"), std::string::npos) << file->text;
}

TEST(Menu, PreviewDialogOffersItsChoices) {
  const InxFile* file = generated(generate_inx_files(), "velunda_stitch_plan_preview.inx");
  ASSERT_NE(file, nullptr);
  for (const char* expected : {
           "<param name=\"layer-visibility\" gui-text=\"Design layer visibility\"",
           "<option value=\"unchanged\">Unchanged</option>",
           "<option value=\"lower_opacity\">Lower opacity</option>",
           "<param name=\"render-mode\" gui-text=\"Render mode\"",
           "<option value=\"realistic-300\">",
       })
    EXPECT_NE(file->text.find(expected), std::string::npos) << expected << "\n" << file->text;
  // layer-visibility must be an option group, not a free string field.
  EXPECT_EQ(file->text.find("type=\"string\">unchanged"), std::string::npos);
  // None of the preview's number fields may fall back to the ±1000000 default bounds.
  EXPECT_EQ(file->text.find("-1000000"), std::string::npos);
  // The options in the order of the command's table.
  EXPECT_LT(file->text.find("move-to-side"), file->text.find("layer-visibility"));
  // The relative positions check that fields follow the command's table order.
  EXPECT_LT(file->text.find("render-mode"), file->text.find("overwrite"));
}

TEST(Menu, ZipDialogGroupsFormatsOnPages) {
  const InxFile* file = generated(generate_inx_files(), "velunda_output_zip.inx");
  ASSERT_NE(file, nullptr);
  // The formats sit on a notebook page. Each format is a bool field that defaults to false, and
  // the repeat counts take 1 to 100 with 1 as the default.
  for (const char* expected : {
           "<param name=\"notebook\" type=\"notebook\">",
           "gui-text=\"Embroidery formats\"",
           "<param name=\"format-dst\" gui-text=\"",
           "(.dst)\" type=\"bool\">false</param>",
           "gui-text=\"Repeat\"",
           "<param name=\"x-repeats\" gui-text=\"Repeats across\"",
           "type=\"int\" min=\"1\" max=\"100\">1</param>",
       })
    EXPECT_NE(file->text.find(expected), std::string::npos) << expected << "\n" << file->text;
  EXPECT_EQ(file->text.find("-1000000"), std::string::npos);
}


// The command is built, and its parser is copied out by value, so the parser outlives the
// instance. A missing command, or one that is not a VelundaExtension, records a failure and
// returns an empty parser so the calling test can go on.
host::OptionParser command_options(const std::string& name) {
  for (const CommandEntry& command : extensions()) {
    if (command.name != name) continue;
    std::unique_ptr<CommandRun> instance = command.make();
    auto* extension = dynamic_cast<VelundaExtension*>(instance.get());
    if (extension == nullptr) break;
    return extension->arg_parser;
  }
  ADD_FAILURE() << name << " has no option parser";
  return {};
}

// Every field a user sees is described: a written label (not one made from
// the option's name) and real bounds on numbers.
TEST(Menu, EveryDialogFieldIsDescribed) {
  // Development-only commands and commands without an option parser are skipped. Hidden fields are
  // skipped because they are never shown.
  for (const CommandEntry& command : extensions()) {
    if (command.development_only) continue;
    std::unique_ptr<CommandRun> instance = command.make();
    auto* extension = dynamic_cast<VelundaExtension*>(instance.get());
    if (extension == nullptr) continue;
    for (const auto& option : extension->arg_parser.dialog_options()) {
      if (option.dialog.hidden) continue;
      EXPECT_FALSE(option.dialog.label.empty()) << command.name << " --" << option.name;
      if (option.kind == Kind::Integer || option.kind == Kind::Decimal) {
        // A number field needs both a minimum and a maximum.
        EXPECT_TRUE(option.dialog.min && option.dialog.max) << command.name << " --" << option.name;
      }
      for (const host::OptionChoice& choice : option.dialog.choices) EXPECT_FALSE(choice.label.empty());
    }
  }
}

// The drop-downs offer exactly the values the commands act on, the default
// first.
TEST(Menu, CommandDialogsOfferTheValuesTheCommandsKnow) {
  struct Case {
    const char* command;
    const char* option;
    std::vector<std::string> values;
  };
  // Each list gives the values in dialog order, default first. An empty string is a real value, as
  // in shape's first value.
  for (const Case& c : {
           Case{"batch_lettering", "color-sort", {"off", "all", "line", "word"}},
           Case{"batch_lettering", "trim", {"off", "line", "word", "glyph"}},
           Case{"batch_lettering", "text-align", {"left", "center", "right", "block", "letterspacing"}},
           Case{"batch_lettering", "text-position", {"left", "center", "right", "stretch"}},
           Case{"knockdown_fill", "join-style", {"1", "2", "3"}},
           Case{"knockdown_fill", "shape", {"", "rect", "circle"}},
           Case{"letters_to_font", "import-commands", {"params", "symbols", "none"}},
           Case{"lettering_generate_json", "text_direction", {"ltr", "rtl"}},
           Case{"lettering_generate_json", "letter-case", {"", "upper", "lower"}},
       }) {
    // Choices are gathered only from the option with the matching name. An option that is missing
    // leaves the list empty, and the comparison then fails.
    std::vector<std::string> values;
    for (const auto& option : command_options(c.command).dialog_options())
      if (option.name == c.option)
        for (const host::OptionChoice& choice : option.dialog.choices) values.push_back(choice.value);
    EXPECT_EQ(values, c.values) << c.command << " --" << c.option;
  }
}

// The values the commands read as their default (batch lettering's "other
// values mean off") stay accepted; a closed list refuses what the command
// cannot use.
TEST(Menu, CommandChoicesKeepWhatTheCommandsAccept) {
  // batch_lettering and knockdown_fill keep open lists, so unlisted values pass. letters_to_font's
  // list is closed, so "maybe" throws UsageError.
  EXPECT_NO_THROW(command_options("batch_lettering").parse({"--color-sort=unknown", "--trim=x"}));
  EXPECT_NO_THROW(command_options("knockdown_fill").parse({"--shape=ellipse", "--join-style=2.0"}));
  EXPECT_THROW(command_options("letters_to_font").parse({"--import-commands=maybe"}), host::UsageError);
}

TEST(Menu, CutworkDialogHasOnePagePerNeedle) {
  const InxFile* file = generated(generate_inx_files(), "velunda_cutwork_segmentation.inx");
  ASSERT_NE(file, nullptr);
  // Each page must appear after the one before it, giving Needle 1 to 4 and then Options in order.
  std::size_t last = 0;
  for (const char* page : {"gui-text=\"Needle 1\"", "gui-text=\"Needle 2\"", "gui-text=\"Needle 3\"",
                           "gui-text=\"Needle 4\"", "gui-text=\"Options\""}) {
    const std::size_t at = file->text.find(page);
    ASSERT_NE(at, std::string::npos) << page << "\n" << file->text;
    EXPECT_GT(at, last) << page;
    last = at;
  }
  EXPECT_NE(file->text.find("<param name=\"a_start\" gui-text=\"Start angle (°)\""), std::string::npos) << file->text;
  // The start angle is an integer field bounded 0 to 180 with default 112.
  EXPECT_NE(file->text.find("type=\"int\" min=\"0\" max=\"180\">112</param>"), std::string::npos);
}

}  // namespace
}  // namespace velunda

namespace velunda {
namespace {

// The opening tag of the dialog field `name` in a generated file.
std::string field_tag(const std::string& text, const std::string& name) {
  // Finds the field by its name attribute and returns everything up to and including the first
  // '>'. Returns an empty string if the field is absent.
  const std::size_t start = text.find("<param name=\"" + name + "\"");
  if (start == std::string::npos) return {};
  // If no '>' follows, find returns npos, and substr then takes the rest of the text.
  return text.substr(start, text.find('>', start) - start + 1);
}

TEST(Menu, NumberedChoicesShowWordsAndPathsUseTheEditorsChoosers) {
  const std::vector<InxFile> files = generate_inx_files();
  struct Case {
    const char* file;
    const char* option;
    std::vector<std::string> in_tag;
    // in_tag lists pieces that must occur inside the opening tag.
    const char* first_option;  // the default, offered first; empty: no options
  } cases[] = {
      {"velunda_break_apart.inx", "method", {"type=\"optiongroup\""}, "<option value=\"1\">Combine overlapping pieces<"},
      {"velunda_density_map.inx", "layer-visibility", {"type=\"optiongroup\""},
       "<option value=\"0\">Leave them as they are<"},
      {"velunda_apply_threadlist.inx", "method", {"type=\"optiongroup\""},
       "<option value=\"1\">A thread list written by Velunda<"},
      {"velunda_lettering_generate_json.inx", "default_variant", {"type=\"optiongroup\""},
       "<option value=\"0\">\u2192 left to right<"},
      {"velunda_apply_threadlist.inx", "filepath", {"type=\"path\"", "mode=\"file\""}, ""},
      {"velunda_install_custom_palette.inx", "filepath", {"type=\"path\"", "mode=\"file\"", "filetypes=\"gpl\""}, ""},
      {"velunda_palette_to_text.inx", "file", {"type=\"path\"", "mode=\"file\"", "filetypes=\"gpl\""}, ""},
      {"velunda_lettering_custom_font_dir.inx", "path", {"type=\"path\"", "mode=\"folder\""}, ""},
      {"velunda_lettering_generate_json.inx", "font-file", {"type=\"path\"", "mode=\"file\""}, ""},
      {"velunda_letters_to_font.inx", "font-dir", {"type=\"path\"", "mode=\"folder\""}, ""},
      {"velunda_lettering_remove_kerning.inx", "font-files", {"type=\"path\"", "mode=\"files\""}, ""},
      {"velunda_output_batch_lettering.inx", "font", {"type=\"optiongroup\""}, ""},
      {"velunda_outline.inx", "threshold", {"gui-text=\"Remove rings smaller than (mm\u00b2)\""}, ""},
      {"velunda_display_stacking_order.inx", "font_size", {"gui-text=\"Font size (px)\""}, ""},
  };
  for (const Case& c : cases) {
    const InxFile* file = generated(files, c.file);
    ASSERT_NE(file, nullptr) << c.file;
    const std::string tag = field_tag(file->text, c.option);
    ASSERT_FALSE(tag.empty()) << c.file << " " << c.option;
    for (const std::string& part : c.in_tag) EXPECT_NE(tag.find(part), std::string::npos) << c.file << ": " << tag;
    // An empty first_option means the field has no options to check for order.
    if (*c.first_option != '\0') {
      // The next "<option" after the field must be the expected default. If that default is
      // missing, the two positions differ.
      const std::size_t after = file->text.find(tag);
      EXPECT_EQ(file->text.find("<option", after), file->text.find(c.first_option, after)) << c.file << ": " << tag;
    }
  }
  // The installed fonts, by the names the command looks them up by.
  const InxFile* batch = generated(files, "velunda_output_batch_lettering.inx");
  ASSERT_NE(batch, nullptr);
  // Fonts are listed under the names the command uses to look them up.
  EXPECT_NE(batch->text.find(">Velunda Sans Running</option>"), std::string::npos);
  // Other numbers and fonts stay accepted from scripts.
  EXPECT_NO_THROW(command_options("batch_lettering").parse({"--font=My Own Font"}));
  EXPECT_NO_THROW(command_options("break_apart").parse({"--method=7"}));
}

}  // namespace
}  // namespace velunda
