// The menu table and the extension description files written from it.
#include <gtest/gtest.h>

#include <set>

#include "extensions/menu.hpp"
#include "extensions/registry.hpp"

namespace velunda {
namespace {

using Kind = host::OptionParser::Kind;

TEST(Menu, EveryCommandOfTheTableHasAMenuEntry) {
  for (const CommandEntry& command : extensions())
    EXPECT_NE(find_menu_entry(command.name), nullptr) << command.name;
}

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
  for (const Case& c : {Case{"max_stitch_length", "Max stitch length"}, Case{"render-mode", "Render mode"},
                        Case{"dpi", "Dpi"}, Case{"", ""}})
    EXPECT_EQ(option_label(c.name), c.label) << c.name;
}

TEST(Menu, EffectCarriesDeclaredOptionsWithDefaults) {
  const MenuEntry entry{"demo", "Tools: Fill", "Demo & Test"};
  const std::vector<host::OptionParser::DeclaredOption> options = {
      {"count", Kind::Integer, 300LL},
      {"width", Kind::Decimal, 0.3},
      {"flag", Kind::Boolean, true},
      {"mode", Kind::String, std::string("a<b")},
  };
  const std::string text = effect_inx("demo", entry, options, "bin/velunda");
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
  const std::string text = effect_inx("params", MenuEntry{"params", "", "Params"}, {}, "velunda");
  EXPECT_NE(text.find("<submenu name=\"Velunda\"/>"), std::string::npos) << text;
}

TEST(Menu, SaveAndOpenFilesCallTheFileCommands) {
  const embroidery::FormatInfo dst{"dst", "Tajima Embroidery Format", "embroidery", true, true};
  const std::string out = output_inx(dst, "bin/velunda");
  EXPECT_NE(out.find("<name>Velunda: Tajima Embroidery Format (*.dst)</name>"), std::string::npos);
  EXPECT_NE(out.find("gui-hidden=\"true\">output</param>"), std::string::npos);
  EXPECT_NE(out.find("<param name=\"format\" type=\"string\" gui-hidden=\"true\">dst</param>"), std::string::npos);
  EXPECT_NE(out.find("<extension>.dst</extension>"), std::string::npos);
  // Save dialogs offer the write settings, at the library's defaults.
  EXPECT_NE(out.find("<param name=\"laser_mode\" gui-text=\"Laser mode (no lock stitches)\" type=\"bool\">false"),
            std::string::npos);
  EXPECT_EQ(out.find("pes_version"), std::string::npos);
  const embroidery::FormatInfo pes{"pes", "Brother Embroidery Format", "embroidery", true, true};
  EXPECT_NE(output_inx(pes, "bin/velunda").find("<param name=\"pes_version\""), std::string::npos);
  const std::string in = input_inx(dst, "bin/velunda");
  EXPECT_NE(in.find("gui-hidden=\"true\">input</param>"), std::string::npos);
  EXPECT_NE(in.find("<input>"), std::string::npos);
  // The input command takes nothing but the file's path.
  EXPECT_EQ(in.find("name=\"format\""), std::string::npos);
}

TEST(Menu, GeneratedFilesCoverCommandsAndFormats) {
  std::set<std::string> names;
  for (const InxFile& file : generate_inx_files()) {
    EXPECT_TRUE(names.insert(file.file_name).second) << "twice: " << file.file_name;
    EXPECT_NE(file.text.find("<command location=\"inx\">bin/velunda</command>"), std::string::npos);
  }
  for (const CommandEntry& command : extensions()) {
    const bool expected = !command.development_only && !is_file_command(command.name);
    EXPECT_EQ(names.contains("velunda_" + command.name + ".inx"), expected) << command.name;
  }
  for (const embroidery::FormatInfo& format : embroidery::supported_formats()) {
    EXPECT_EQ(names.contains("velunda_output_" + format.extension + ".inx"), format.writer) << format.extension;
    if (format.category == "embroidery") {
      EXPECT_EQ(names.contains("velunda_input_" + format.extension + ".inx"), format.reader) << format.extension;
    }
  }
  EXPECT_FALSE(names.contains("velunda_input_csv.inx"));
  EXPECT_TRUE(names.contains("velunda_output_zip.inx"));
}

}  // namespace
}  // namespace velunda
