// Running the editor's command line: argument lists, program lookup,
// failures, shell mode, and a real query of the Inkscape from Debian.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "extensions/utils/inkscape.hpp"

namespace fs = std::filesystem;
using namespace velunda;

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  // The constructor saves the old value only when the variable is set, so old_ stays empty for an
  // unset variable. A null value unsets the variable, which lets a test check behaviour when it is
  // absent.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // This restores the saved value, or unsets the variable when none was saved, so each variable
  // ends the test as it started.
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the caller's pointer is kept, so the name passed in must outlive the guard; the tests
  // pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

// The expected list traces the rules: the program comes first as its full path from which, the
// null positional is dropped, and named options precede positionals. Underscores become dashes, a
// one-letter name gets a single dash ("-d=1"), true gives a bare flag and false gives nothing. A
// vector repeats the option once per item. A third argument of true forces a single dash on a long
// name.
TEST(ToArgs, NamedOptionsBeforePositionalsWithTheFlagRules) {
  auto args = to_args("sh", {std::string("a.svg"), std::nullopt, std::string("b")},
                      {{"query_id", std::string("rect1")},
                       {"d", std::string("1")},
                       {"export_area_page", true},
                       {"verbose", false},
                       {"actions", std::vector<std::string>{"x", "y"}}});
  EXPECT_EQ(args, (std::vector<std::string>{which("sh"), "--query-id=rect1", "-d=1", "--export-area-page",
                                            "--actions=x", "--actions=y", "a.svg", "b"}));
  EXPECT_EQ(to_arg("query_id", std::string("r"), true), (std::vector<std::string>{"-query-id=r"}));
}

// An absolute path that exists comes back unchanged, and a bare name is searched for. An absolute
// path that does not exist throws instead of being searched for.
TEST(Which, AbsoluteExistingFileIsTakenAsItIsOtherwiseSearched) {
  EXPECT_EQ(which("/bin/sh"), "/bin/sh");
  // Only the tail is compared because the directory where sh is found differs between systems.
  EXPECT_EQ(which("sh").substr(which("sh").size() - 3), "/sh");
  try {
    which("no-such-program-velunda");
    FAIL();
  } catch (const CommandNotFound& e) {
    EXPECT_STREQ(e.what(), "Can not find the command: 'no-such-program-velunda'");
  }
  EXPECT_THROW(which("/no/such/file"), CommandNotFound);
}

// Standard output is returned as text, and stdin_data is piped to the child. A non-zero exit
// raises ProgramRunFailed carrying the status, both streams and the argument list, whose last
// entry is the script.
TEST(Call, ReturnsOutputAndRaisesWithEverythingOnFailure) {
  EXPECT_EQ(call("sh", {std::string("-c"), std::string("printf hello")}, {}), "hello");
  CallOptions input;
  input.stdin_data = std::string("piped text");
  EXPECT_EQ(call("cat", {}, {}, input), "piped text");
  try {
    call("sh", {std::string("-c"), std::string("echo out; echo err >&2; exit 3")}, {});
    FAIL();
  } catch (const ProgramRunFailed& e) {
    EXPECT_EQ(e.status, 3);
    EXPECT_EQ(e.stdout_text, "out\n");
    EXPECT_EQ(e.stderr_text, "err\n");
    EXPECT_EQ(e.args.back(), "echo out; echo err >&2; exit 3");
  }
}

// When LD_LIBRARY_PATH_ORIG is set, the child sees it in place of LD_LIBRARY_PATH. When it is
// unset, the child has no LD_LIBRARY_PATH at all: "${VAR-unset}" prints "unset" only for an unset
// variable, not for an empty one.
TEST(Call, ChildGetsTheOriginalLibraryPath) {
  {
    ScopedEnv ld("LD_LIBRARY_PATH", "/bundle/lib");
    ScopedEnv orig("LD_LIBRARY_PATH_ORIG", "/usr/lib/original");
    EXPECT_EQ(call("sh", {std::string("-c"), std::string("printf %s \"$LD_LIBRARY_PATH\"")}, {}),
              "/usr/lib/original");
  }
  ScopedEnv ld("LD_LIBRARY_PATH", "/bundle/lib");
  ScopedEnv orig("LD_LIBRARY_PATH_ORIG", nullptr);
  EXPECT_EQ(call("sh", {std::string("-c"), std::string("printf %s \"${LD_LIBRARY_PATH-unset}\"")}, {}), "unset");
}

// Everything up to and including the first prompt line, which is the echoed input, is dropped. The
// text up to the next prompt is kept, without its trailing newline. Output with no prompt is
// returned as it is, and a lone prompt with nothing after its echo gives an empty string.
TEST(ShellMode, OutputBetweenTheFirstTwoPromptsWithoutTheEcho) {
  EXPECT_EQ(clean_shell_output("banner\n> echoed actions\nresult line\n> "), "result line");
  EXPECT_EQ(clean_shell_output("no prompt at all"), "no prompt at all");
  EXPECT_EQ(clean_shell_output("x\n> only echo"), "");
}

// A stand-in editor records its arguments and standard input.
class FakeInkscape : public ::testing::Test {
 protected:
  // The script writes each argument on its own line to "args", copies its standard input to
  // "stdin" and prints SELF_CALL. When --shell is among the arguments, it also prints a banner, an
  // echoed prompt, an answer and a final prompt.
  void SetUp() override {
    // The process id in the folder name keeps parallel test processes apart.
    dir_ = fs::temp_directory_path() / ("velunda-fake-inkscape-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    script_ = dir_ / "inkscape";
    std::ofstream(script_) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << (dir_ / "args").string()
                           << "\ncat > " << (dir_ / "stdin").string() << "\necho \"SELF_CALL=$SELF_CALL\"\n"
                           << "case \"$*\" in *--shell*) printf 'banner\\n> echoed\\nanswer\\n> ';; esac\n";
    // owner_all includes the execute bit, without which the script could not be run.
    fs::permissions(script_, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Returns the whole of a file the script wrote, or an empty string when the file cannot be
  // opened.
  std::string read(const char* name) {
    std::ifstream in(dir_ / name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path dir_, script_;
};

// At 7000 characters the actions stay on the command line and nothing goes to stdin. The printed
// "SELF_CALL=true" shows that inkscape() sets that variable for the child. Without --shell the
// output is returned uncleaned.
TEST_F(FakeInkscape, ActionsUpTo7000CharactersStayOnTheCommandLine) {
  ScopedEnv cmd("INKSCAPE_COMMAND", script_.c_str());
  std::string actions(7000, 'a');
  std::string out = inkscape("doc.svg", {}, {{"actions", actions}});
  EXPECT_EQ(out, "SELF_CALL=true\n");
  EXPECT_EQ(read("args"), "--actions=" + actions + "\ndoc.svg\n");
  EXPECT_EQ(read("stdin"), "");
}

// One character more switches to shell mode: only --shell and the document are passed, the actions
// go to stdin followed by a newline, and the output is cleaned down to "answer".
TEST_F(FakeInkscape, LongerActionsGoThroughShellMode) {
  ScopedEnv cmd("INKSCAPE_COMMAND", script_.c_str());
  std::string actions(7001, 'a');
  std::string out = inkscape("doc.svg", {}, {{"actions", actions}});
  EXPECT_EQ(out, "answer");
  EXPECT_EQ(read("args"), "--shell\ndoc.svg\n");
  EXPECT_EQ(read("stdin"), actions + "\n");
}

// INKSCAPE_COMMAND is reported as the executable name without any check. Running it then throws,
// because an absolute path that does not exist is not searched for.
TEST(InkscapeCommand, MissingCommandIsReported) {
  ScopedEnv cmd("INKSCAPE_COMMAND", "/no/such/inkscape");
  EXPECT_EQ(inkscape_executable_name(), "/no/such/inkscape");
  EXPECT_THROW(inkscape("x.svg", {}, {}), CommandNotFound);
}

TEST(RealInkscape, QueriesTheBoundingBoxOfARect) {
  try {
    which("inkscape");
  } catch (const CommandNotFound&) {
    GTEST_SKIP() << "inkscape is not installed";
  }
  // The process id keeps this scratch folder apart from those of other test processes.
  fs::path dir = fs::temp_directory_path() / ("velunda-real-inkscape-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path doc = dir / "rect.svg";
  std::ofstream(doc) << "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                        "<rect id='r' x='10' y='20' width='30' height='40'/></svg>";
  // This points the editor at a fresh profile inside the scratch folder instead of the user's own.
  ScopedEnv profile("INKSCAPE_PROFILE_DIR", (dir / "profile").c_str());
  // Unsetting the override makes inkscape() fall back to its own lookup of the program.
  ScopedEnv cmd("INKSCAPE_COMMAND", nullptr);
  // Under the flag rules, query_all=false adds nothing, query_id becomes "--query-id=r", and the
  // other four queries become bare flags.
  std::string out = inkscape(doc.string(), {}, {{"query_id", std::string("r")}, {"query_all", false},
                                                {"query_x", true}, {"query_y", true},
                                                {"query_width", true}, {"query_height", true}});
  // One number per line: x, y, width, height.
  std::istringstream lines(out);
  std::vector<double> numbers;
  for (std::string line; std::getline(lines, line);) {
    // Empty lines are skipped; any other line that is not a number makes stod throw.
    if (!line.empty()) numbers.push_back(std::stod(line));
  }
  ASSERT_EQ(numbers.size(), 4u) << out;
  // These match the rect's attributes x=10, y=20, width=30 and height=40, within 0.001.
  EXPECT_NEAR(numbers[0], 10, 1e-3);
  EXPECT_NEAR(numbers[1], 20, 1e-3);
  EXPECT_NEAR(numbers[2], 30, 1e-3);
  EXPECT_NEAR(numbers[3], 40, 1e-3);
  fs::remove_all(dir);
}

// With INKSCAPE_PROFILE_DIR set, the guessed configuration path is exactly that folder.
TEST(ConfigPath, ParentOfTheUserExtensionDirectory) {
  ScopedEnv profile("INKSCAPE_PROFILE_DIR", "/tmp/some-profile");
  EXPECT_EQ(guess_inkscape_config_path(), fs::path("/tmp/some-profile"));
}
