// The actions text given to the editor: values from a document or the
// environment never start actions of their own, and the commands that
// export through the editor write nowhere but into their own folder.
#include "extensions/utils/inkscape_actions.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "extensions/png_realistic.hpp"
#include "extensions/png_simple.hpp"
#include "extensions/stitch_plan_preview.hpp"
#include "extensions/utils/inkscape.hpp"
#include "extensions/zip.hpp"
#include "render_test_support.hpp"

namespace fs = std::filesystem;
using namespace velunda;
using namespace velunda::render_test;

namespace {

// Sets an environment variable for one scope; on destruction it restores the earlier value, or
// removes the variable if none existed.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The value getenv points to is copied before setenv runs, because setenv may overwrite that
    // storage.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  // Copies are deleted so that no two objects restore the same variable.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

// Reads a whole file as bytes; a file that does not exist gives an empty string.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own under the system's temporary folder.
struct Scratch {
  fs::path path;
  // The process id keeps concurrent test runs apart, and any folder left by an earlier run is
  // removed first.
  explicit Scratch(const std::string& name)
      : path(fs::temp_directory_path() / ("velunda-actions-" + std::to_string(::getpid()) + "-" + name)) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Scratch() { fs::remove_all(path); }
};

// A stand-in for the editor that records its arguments, one a line.
struct RecordingEditor {
  // Declared first, so its folder already exists when program and record are built from its path.
  Scratch scratch{"editor"};
  fs::path program = scratch.path / "inkscape";
  fs::path record = scratch.path / "arguments";
  RecordingEditor() {
    // The script rewrites the record on each call, one argument a line; the record exists only
    // once the script has run.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string() << "'\n";
    // owner_all replaces the permissions, which makes the script executable by its owner.
    fs::permissions(program, fs::perms::owner_all);
  }
  std::string arguments() const { return slurp(record); }
};

std::string hostile_fixture(const std::string& name) {
  return slurp(fs::path(VELUNDA_SOURCE_DIR) / "tests" / "hostile" / "fixtures" / name);
}

// which throws CommandNotFound when the program cannot be found; other exceptions pass through.
bool inkscape_installed() {
  try {
    which("inkscape");
    return true;
  } catch (const CommandNotFound&) {
    return false;
  }
}

// The returned callable runs Command with the fixed options first and the file path last; its
// output is discarded, and any exception from run reaches the caller.
template <typename Command>
std::function<void(const std::string&)> runner(std::vector<std::string> args) {
  // args is captured by value, so the callable outlives the vector passed in.
  return [args](const std::string& path) {
    register_velunda_namespace();
    Command command;
    std::vector<std::string> all = args;
    all.push_back(path);
    std::ostringstream out;
    CaptureStderr err;
    command.run(all, out);
  };
}

struct ExportCase {
  const char* name;
  std::function<void(const std::string&)> run;
};

// Built once, on the first call, as a function-local static shared by the tests below.
const std::vector<ExportCase>& export_cases() {
  static const std::vector<ExportCase> cases = {
      {"png_simple", runner<PngSimple>({"--dpi=20"})},
      {"png_realistic", runner<PngRealistic>({"--dpi=20"})},
      {"stitch_plan_preview", runner<StitchPlanPreview>({"--render-mode=realistic-20"})},
      {"zip", runner<Zip>({"--format-png-simple=true", "--dpi-simple=20"})},
  };
  return cases;
}

}  // namespace

// Every result is a lowercase six-digit hex colour; text that is not a plain colour, including a
// colour followed by more actions, falls back to white.
TEST(ActionColor, ColoursAreRewrittenAndAnythingElseFallsBack) {
  struct Case {
    const char* text;
    const char* expected;
  };
  for (const Case& c : {Case{"#fff", "#ffffff"}, Case{"white", "#ffffff"}, Case{" #A0B1C2 ", "#a0b1c2"},
                        Case{"rgb(1, 2, 3)", "#010203"}, Case{"#fff; export-do", "#ffffff"},
                        Case{"#000;export-type:svg", "#ffffff"}, Case{"none", "#ffffff"},
                        Case{"url(#grad)", "#ffffff"}, Case{"", "#ffffff"}, Case{"\n", "#ffffff"}})
    EXPECT_EQ(action_color(c.text), c.expected) << c.text;
  // The second argument replaces the fallback, so "junk" becomes black.
  EXPECT_EQ(action_color("junk", "black"), "#000000");
}

// Refused paths include action separators, line breaks, tabs, relative or empty paths, "." and
// ".." segments, blank or trailing-space segments and two byte sequences; accepted paths come back
// unchanged, spaces, colons and non-ASCII letters included.
TEST(SafeActionPath, RefusesWhatTheListCannotHold) {
  for (const char* refused : {"/tmp/a;b/temp.png", "/tmp/a\nb/temp.png", "/tmp/a\rb.png", "/tmp/tab\there.png",
                              "temp.png", "", "/tmp/../etc/x.png", "/tmp/./x.png", "/tmp/x.png ", "/tmp/ /x.png",
                              "/tmp/\xff\xfe.png", "/tmp/\xc0\xaf.png"}) {
    EXPECT_THROW(safe_action_path(refused), UsageError) << refused;
  }
  for (const char* accepted : {"/tmp/velunda-Ab12/temp.png", "/home/ü ser/dir:with:colons/temp.png", "/tmp/a b"})
    EXPECT_EQ(safe_action_path(accepted), accepted);
}

// Each add call returns the builder, so calls chain; pieces join with "; " in call order, as
// key:value where a value is given.
TEST(InkscapeActions, JoinsCheckedActions) {
  InkscapeActions actions;
  actions.add_id("export-id", "__velunda_stitch_plan__")
      .add("export-id-only")
      .add_word("export-type", "png")
      .add_number("export-dpi", 300)
      .add_path("export-filename", "/tmp/velunda-x/temp.png", "/tmp/velunda-x")
      .add_color("export-background", "#fff; export-do")
      .add("export-do");
  EXPECT_EQ(actions.text(),
            "export-id:__velunda_stitch_plan__; export-id-only; export-type:png; export-dpi:300; "
            "export-filename:/tmp/velunda-x/temp.png; export-background:#ffffff; export-do");
}

// Bad values throw UsageError and misuse throws std::logic_error; each throws before anything is
// added, so the builder stays empty.
TEST(InkscapeActions, RefusesIdsAndPathsThatWouldSplit) {
  InkscapeActions actions;
  EXPECT_THROW(actions.add_id("export-id", "a;export-do"), UsageError);
  EXPECT_THROW(actions.add_id("export-id", "a b"), UsageError);
  EXPECT_THROW(actions.add_id("export-id", ""), UsageError);
  EXPECT_THROW(actions.add_path("export-filename", "/tmp/velunda-x/a;b.png", "/tmp/velunda-x"), UsageError);
  // Files outside the command's folder are a programming error.
  EXPECT_THROW(actions.add_path("export-filename", "/tmp/other/temp.png", "/tmp/velunda-x"), std::logic_error);
  // The folder itself is not a file inside it.
  EXPECT_THROW(actions.add_path("export-filename", "/tmp/velunda-x", "/tmp/velunda-x"), std::logic_error);
  // Refused although its text begins with the folder's text, because it is a different folder.
  EXPECT_THROW(actions.add_path("export-filename", "/tmp/velunda-xy/temp.png", "/tmp/velunda-x"), std::logic_error);
  EXPECT_THROW(actions.add("export do"), std::logic_error);
  EXPECT_TRUE(actions.empty());
}

// The page colour of the hostile document carries a whole export of its
// own; the editor must be given one export only, into the command's folder,
// on a plain colour.
TEST(ActionInjection, PageColourReachesTheEditorAsAColourOnly) {
  const std::string design = hostile_fixture("action_injection_pagecolor.svg");
  // Checks that the fixture really carries the injected export, or the absence checks below would
  // prove nothing.
  ASSERT_NE(design.find("export-plain-svg"), std::string::npos);
  for (const ExportCase& c : export_cases()) {
    if (std::string(c.name) == "stitch_plan_preview") continue;  // the preview does not use the page colour
    RecordingEditor editor;
    // Replaces the real editor with the recording script for this iteration only.
    ScopedEnv command("INKSCAPE_COMMAND", editor.program.string());
    TempSvg file(design);
    // The stand-in writes no image, so the command fails after the call.
    EXPECT_ANY_THROW(c.run(file.path())) << c.name;
    const std::string arguments = editor.arguments();
    const auto actions_at = arguments.find("--actions=");
    ASSERT_NE(actions_at, std::string::npos) << c.name << ": " << arguments;
    // Cuts out the --actions= argument up to the end of its line in the record.
    const std::string actions = arguments.substr(actions_at, arguments.find('\n', actions_at) - actions_at);
    EXPECT_NE(actions.find("export-background:#ffffff; export-do"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("export-plain-svg"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("export-type:svg"), std::string::npos) << actions;
    // The first and last positions are equal only if export-filename occurs at most once, so there
    // is one export target.
    EXPECT_EQ(actions.find("export-filename"), actions.rfind("export-filename")) << actions;
    const std::string temporary = "export-filename:" + fs::temp_directory_path().string();
    // That single target lies under the system's temporary folder.
    EXPECT_NE(actions.find(temporary), std::string::npos) << actions;
  }
}

// The same through the real editor: the file the document names is left
// alone and the image is still made.
TEST(ActionInjection, RealEditorWritesOnlyTheImage) {
  // Skipped rather than failed when the editor cannot be found.
  if (!inkscape_installed()) GTEST_SKIP() << "inkscape is not installed";
  // The file the hostile document names as its export target, seeded so any overwrite shows.
  const fs::path target = "/tmp/velunda-action-injection-target.svg";
  std::ofstream(target) << "untouched";
  TempSvg file(hostile_fixture("action_injection_pagecolor.svg"));
  register_velunda_namespace();
  PngSimple command;
  std::ostringstream out;
  {
    CaptureStderr err;
    command.run({"--dpi=20", file.path()}, out);
  }
  EXPECT_EQ(slurp(target), "untouched");
  // The output begins with the eight-byte PNG signature, so the image was still produced.
  EXPECT_EQ(out.str().substr(0, 8), "\x89PNG\r\n\x1a\n");
  fs::remove(target);
}

// A temporary folder whose name holds ";" would split the actions: every
// command that exports through the editor refuses it before running the
// editor, and leaves nothing behind.
TEST(ActionInjection, TemporaryFolderWithSemicolonIsRefused) {
  // Each command gets a recording editor and a TMPDIR whose folder name holds ";".
  for (const ExportCase& c : export_cases()) {
    RecordingEditor editor;
    TempSvg file(DESIGN);
    // Created before TMPDIR changes, so fs::temp_directory_path still gives the real folder for
    // it.
    Scratch outer("semicolon");
    const fs::path folder = outer.path / "a;export-do";
    fs::create_directories(folder);
    ScopedEnv command("INKSCAPE_COMMAND", editor.program.string());
    ScopedEnv temporary("TMPDIR", folder.string());
    // Finishing without an exception is a failure, and an exception other than UsageError escapes
    // and fails the test.
    try {
      c.run(file.path());
      ADD_FAILURE() << c.name << " ran with an unsafe temporary folder";
    } catch (const UsageError& e) {
      // The refusal must name TMPDIR.
      EXPECT_NE(std::string(e.what()).find("TMPDIR"), std::string::npos) << c.name << ": " << e.what();
    }
    // The record appears only when the script runs, so its absence shows the editor was never
    // started.
    EXPECT_FALSE(fs::exists(editor.record)) << c.name << " ran the editor";
    EXPECT_TRUE(fs::is_empty(folder)) << c.name;
    // outer must hold only the semicolon folder, so nothing was created beside it either.
    EXPECT_EQ(std::distance(fs::directory_iterator(outer.path), fs::directory_iterator()), 1) << c.name;
  }
}
