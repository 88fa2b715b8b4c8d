// select_elements: the ids that each stitch-type switch and filter picks,
// and how the selection script is run (interpreter, argument, folder),
// without an editor: a stand-in interpreter records its call.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "extensions/select_elements.hpp"
#include "render_test_support.hpp"
#include "utils/paths.hpp"

namespace velunda {
namespace {

namespace fs = std::filesystem;
using render_test::CaptureStderr;
using render_test::TempSvg;

// There is one element for each kind the switches tell apart. "run" and "autorun12" carry the same
// attributes, yet the table expects autorun-top to pick only autorun12.
const std::string DESIGN =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
    "xmlns:velunda='http://velunda.org/namespace' width='400' height='400'>"
    "<metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>"
    "<g id='layer1' inkscape:groupmode='layer'>"
    "<path id='run' d='M 0 0 L 50 0' style='fill:none;stroke:blue'/>"
    "<path id='bean' d='M 0 10 L 50 10' style='fill:none;stroke:blue' velunda:bean_stitch_repeats='2'/>"
    "<path id='autorun12' d='M 0 20 L 50 20' style='fill:none;stroke:blue'/>"
    "<path id='under' d='M 0 30 L 50 30' style='fill:none;stroke:blue' velunda:path_type='autorun-underpath'/>"
    "<path id='satrun' d='M 0 40 L 50 40' style='fill:none;stroke:blue' velunda:path_type='satin-underpath'/>"
    "<path id='ripple' d='M 0 50 L 50 50' style='fill:none;stroke:blue' velunda:stroke_method='ripple_stitch'/>"
    "<path id='zz' d='M 0 60 L 50 60' style='fill:none;stroke:blue' velunda:stroke_method='zigzag_stitch'/>"
    "<path id='manual' d='M 0 70 L 50 70' style='fill:none;stroke:blue' velunda:stroke_method='manual_stitch'/>"
    "<path id='satin' d='M 100 0 L 100 50 M 110 0 L 110 50' style='fill:none;stroke:red' velunda:satin_column='true' "
    "velunda:center_walk_underlay='true'/>"
    "<path id='esatin' d='M 120 0 L 120 50 M 130 0 L 130 50 M 115 10 L 135 10 M 115 40 L 135 40' "
    "style='fill:none;stroke:red' velunda:satin_column='true' velunda:satin_method='e_stitch'/>"
    "<path id='autofill' d='M 200 0 L 250 0 L 250 50 Z' style='fill:green'/>"
    "<path id='bare' d='M 200 100 L 250 100 L 250 150 Z' style='fill:green' velunda:fill_underlay='false'/>"
    "<path id='contour' d='M 200 200 L 250 200 L 250 250 Z' style='fill:green' velunda:fill_method='contour_fill'/>"
    "<use id='copy' xlink:href='#autofill' x='100' y='100'/>"
    "</g></svg>";

struct Result {
  std::string out;
  std::string messages;
};

// Runs the command with a stand-in interpreter that writes its working
// folder and arguments to `record`.
Result run(std::vector<std::string> args, const fs::path& record, const std::string& design = DESIGN) {
  const fs::path stand_in = fs::temp_directory_path() / ("velunda-python-" + std::to_string(::getpid()));
  // The script prints $PWD and then each argument on its own line. A normal call therefore records
  // three lines: the folder, the script, and the ids.
  std::ofstream(stand_in) << "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '" << record.string() << "'\n";
  // owner_all makes the script executable, so it can run as the interpreter.
  fs::permissions(stand_in, fs::perms::owner_all);
  TempSvg file(design);
  // The interpreter option and the design file go after the case's own arguments, with the file
  // last.
  args.push_back("--python-path=" + stand_in.string());
  args.push_back(file.path());
  SelectElements command;
  std::ostringstream out;
  Result result;
  {
    // stderr is captured only inside this scope, and the text is read before the capture ends.
    CaptureStderr err;
    command.run(args, out);
    result.messages = err.text();
  }
  result.out = out.str();
  fs::remove(stand_in);
  return result;
}

std::vector<std::string> lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The id list the script was given; "-" when it did not run.
std::string selected(const std::vector<std::string>& args) {
  // Any record left from an earlier case is removed first, so a call that never happens is not
  // mistaken for an old one.
  const fs::path record = fs::temp_directory_path() / ("velunda-select-" + std::to_string(::getpid()));
  fs::remove(record);
  Result r = run(args, record);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.messages, "");
  std::vector<std::string> call = lines(record);
  fs::remove(record);
  // Fewer than three lines means the script did not run. The first case expects "" and not "-":
  // the script ran with an empty id list, which printf writes as an empty line.
  if (call.size() != 3) return "-";
  return call[2];
}

TEST(SelectElements, EachSwitchAndFilterPicksItsElements) {
  struct Case {
    std::vector<std::string> args;
    std::string ids;
  } cases[] = {
      {{}, ""},
      {{"--select-running-stitch=true"}, "run,autorun12,under,satrun"},
      {{"--select-running-stitch=true", "--bean-stitch-repeats=2"}, "bean"},
      {{"--select-running-stitch=true", "--running-stitch-condition=autorun-top"}, "autorun12"},
      {{"--select-running-stitch=true", "--running-stitch-condition=autorun-underpath"}, "under"},
      {{"--select-running-stitch=true", "--running-stitch-condition=autosatin-underpath"}, "satrun"},
      {{"--select-ripples=true", "--select-manual=true"}, "ripple,manual"},
      {{"--select-zigzag=true"}, "zz"},
      {{"--select-satin=true", "--select-e=true"}, "satin,esatin"},
      {{"--select-satin=true", "--select-e=true", "--satin-underlay=center"}, "satin"},
      {{"--select-satin=true", "--select-e=true", "--satin-underlay=no"}, "esatin"},
      {{"--select-satin=true", "--select-e=true", "--rung-count=two"}, "esatin"},
      {{"--select-satin=true", "--select-e=true", "--rung-count=zero"}, "satin"},
      {{"--select-s=true", "--select-satin-zigzag=true"}, ""},
      {{"--select-auto-fill=true"}, "autofill,bare"},
      {{"--select-auto-fill=true", "--fill-underlay=no"}, "bare"},
      {{"--select-auto-fill=true", "--select-contour-fill=true", "--fill-underlay=yes"}, "autofill,contour"},
      {{"--select-clone=true"}, "copy"},
      // Only within the editor's selection.
      {{"--select-running-stitch=true", "--id=bean", "--id=under"}, "under"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    // The joined arguments name the failing case in the message.
    EXPECT_EQ(selected(c.args), c.ids) << joined;
  }
}

TEST(SelectElements, ScriptRunsInTheDbusFolderWithTheIdsAsOnlyArgument) {
  const fs::path record = fs::temp_directory_path() / ("velunda-select-call-" + std::to_string(::getpid()));
  Result r = run({"--select-zigzag=true"}, record);
  const std::vector<std::string> call = lines(record);
  fs::remove(record);
  ASSERT_EQ(call.size(), 3u) << r.messages;
  // Both sides are made canonical so that symlinks or relative forms of the same folder still
  // compare equal.
  EXPECT_EQ(fs::canonical(call[0]), fs::canonical(get_bundled_dir("dbus")));
  EXPECT_EQ(fs::canonical(call[1]), fs::canonical(get_bundled_dir("dbus") / "select_elements"));
  EXPECT_EQ(call[2], "zz");
}

TEST(SelectElements, MissingInterpreterOrNothingToSelectExplains) {
  const fs::path record = fs::temp_directory_path() / ("velunda-select-none-" + std::to_string(::getpid()));
  {
    TempSvg file(DESIGN);
    SelectElements command;
    std::ostringstream out;
    CaptureStderr err;
    // A missing interpreter is reported and nothing goes to the output.
    command.run({"--select-zigzag=true", "--python-path=/no/such/python", file.path()}, out);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.text().find("Could not find the Python interpreter"), std::string::npos) << err.text();
  }
  // This document holds only a text element, so no switch can find anything to select.
  const std::string empty =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape'>"
      "<text id='t'>hello</text></svg>";
  Result r = run({"--select-zigzag=true"}, record, empty);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.messages.find("There are no objects"), std::string::npos);
  // The record was never written, so the script was not called.
  EXPECT_FALSE(fs::exists(record));
}

TEST(SelectElements, AFailingScriptIsReported) {
  const fs::path failing = fs::temp_directory_path() / ("velunda-python-fails-" + std::to_string(::getpid()));
  // This script fails the way a missing session bus would: a line on stderr and exit status 1.
  std::ofstream(failing) << "#!/bin/sh\necho 'no session bus' >&2\nexit 1\n";
  fs::permissions(failing, fs::perms::owner_all);
  TempSvg file(DESIGN);
  SelectElements command;
  std::ostringstream out;
  CaptureStderr err;
  command.run({"--select-zigzag=true", "--python-path=" + failing.string(), file.path()}, out);
  fs::remove(failing);
  EXPECT_EQ(out.str(), "");
  // The fixed message is followed by the script's own stderr, unchanged.
  EXPECT_EQ(err.text(), "Could not select the elements in Inkscape.\nno session bus\n");
}

}  // namespace
}  // namespace velunda
