// The process entry: exit statuses and messages of the failure table, the
// error-stream capture, the command table's name rules and the bug report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "exceptions.hpp"
#include "extensions/base.hpp"
#include "bug_report.hpp"
#include "extensions/entry.hpp"
#include "extensions/registry.hpp"
#include "extensions/window_commands.hpp"
#include "host/errors.hpp"
#include "i18n.hpp"

namespace fs = std::filesystem;
using namespace velunda;

namespace {

// status stays -1 when the process did not end through a normal exit.
struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process id in the name keeps test processes running side by side apart.
fs::path temp_path(const std::string& name) {
  return fs::temp_directory_path() / ("velunda-entry-" + std::to_string(::getpid()) + "-" + name);
}

// Runs a built executable with a shell-free argument string of our own
// making (no user input reaches the shell here); `environment` goes before
// the command.
ProcessResult run_program(const std::string& program, const std::string& args, const std::string& environment = "") {
  // Standard output and error go to temporary files through the shell, are read back, and are then
  // removed. std::system returns a wait status, so WIFEXITED and WEXITSTATUS extract the exit
  // code. The environment text is placed before the program path, so it can be an assignment such
  // as "NAME=1" or an "env -u NAME" prefix.
  fs::path out = temp_path("out"), err = temp_path("err");
  std::string cmd = environment + " " + std::string(VELUNDA_BINARY_DIR) + "/bin/" + program + " " + args + " >" +
                    out.string() + " 2>" + err.string();
  int raw = std::system(cmd.c_str());
  ProcessResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_file(out);
  r.err = read_file(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

ProcessResult run_velunda_exe(const std::string& args) { return run_program("velunda", args); }

fs::path write_temp(const std::string& name, const std::string& text) {
  fs::path p = temp_path(name);
  std::ofstream(p) << text;
  return p;
}

// Two paths, 'a' before 'b', so that reordering is visible in the output.
const char* SMALL_SVG =
    "<svg xmlns='http://www.w3.org/2000/svg'><path id='a' d='M0 0 L1 1'/><path id='b' d='M0 0 L2 2'/></svg>";

}  // namespace

// With no arguments, the program prints the whole message to the error stream and exits with
// status 1.
TEST(Entry, NoArgumentsExplainsAndFails) {
  auto r = run_velunda_exe("");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "No arguments given, exiting!\n\nVelunda is an Inkscape extension.\n\n"
            "Please enter arguments or run Velunda through the Inkscape extensions menu.\n");
}

// Three invocations must each fail with status 1 and a "velunda:" message: an unknown command, no
// --extension at all, and the capitalised "Reorder". The command name is taken only in its
// lower-case form.
TEST(Entry, MissingOrUnknownCommandFails) {
  auto doc = write_temp("ok.svg", SMALL_SVG);
  for (std::string args : {std::string("--extension=no_such_command ") + doc.string(), doc.string(),
                           "--extension=Reorder " + doc.string()}) {
    auto r = run_velunda_exe(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_NE(r.err.find("velunda:"), std::string::npos) << r.err;
  }
}

// An unreadable SVG ends with status 0, empty output and only the fixed message.
TEST(Entry, BrokenSvgIsReportedWithStatusZeroAndNoOutput) {
  auto doc = write_temp("broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'><path></svg>");
  auto r = run_velunda_exe("--extension=reorder " + doc.string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Velunda cannot read your SVG file. This is often the case when you use a file which has been "
            "created with Adobe Illustrator.\n\nTry to import the file into Inkscape through "
            "'File > Import...' (Ctrl+I)\n");
}

// Only the output and error streams are checked here, not the exit status.
TEST(Entry, MissingDocumentIsAUsageFailure) {
  auto r = run_velunda_exe("--extension=reorder " + temp_path("does-not-exist.svg").string());
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err, "");
}

TEST(Entry, BadOptionIsAUsageErrorWithStatusOne) {
  auto doc = write_temp("opt.svg", SMALL_SVG);
  auto r = run_velunda_exe("--extension=reorder --no-such-option=1 " + doc.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no-such-option"), std::string::npos) << r.err;
}

// The --id order b, a reorders the elements, so "b" must come first in the written document.
TEST(Entry, CommandWritesTheEditedDocument) {
  auto doc = write_temp("reorder.svg", SMALL_SVG);
  auto r = run_velunda_exe("--extension=reorder --id=b --id=a " + doc.string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_LT(r.out.find("id=\"b\""), r.out.find("id=\"a\"")) << r.out;
}

// /dev/full makes every write fail for lack of space, and ">&-" closes standard output. Both the
// SVG writer and the machine-file writer must then exit with 1 and name the failed write.
TEST(Entry, ResultThatCannotBeWrittenIsAFailure) {
  // A full disk and a closed standard output, for an edited document and for
  // a machine file: the result is lost, so the run must not look successful.
  auto doc = write_temp("lost.svg", SMALL_SVG);
  const std::string design = (fs::path(VELUNDA_TEST_DIR) / "fixtures" / "strokes.svg").string();
  const std::string commands[] = {"--extension=reorder --id=b --id=a " + doc.string(),
                                  "--extension=output --format=dst " + design};
  for (const std::string& args : commands) {
    for (const char* redirect : {">/dev/full", ">&-"}) {
      fs::path err = temp_path("lost-err");
      std::string cmd = std::string(VELUNDA_BINARY_DIR) + "/bin/velunda " + args + " " + redirect + " 2>" +
                        err.string();
      int raw = std::system(cmd.c_str());
      ASSERT_TRUE(WIFEXITED(raw)) << cmd;
      EXPECT_EQ(WEXITSTATUS(raw), 1) << cmd;
      const std::string message = read_file(err);
      EXPECT_NE(message.find("Error writing to standard output: "), std::string::npos) << cmd << "\n" << message;
      fs::remove(err);
    }
  }
}

namespace {

// mode chooses which failure effect() produces. The default is a VelundaException.
class RaisingCommand : public VelundaExtension {
  VELUNDA_COMMAND(RaisingCommand)
 public:
  enum class Mode { velunda_exception, bug, exit_status, noisy, full_disk, unwritable_document } mode =
      Mode::velunda_exception;
  // The filesystem_error and HostError modes carry the "/tmp/x/temp." paths the file-failure test
  // looks for.
  void effect() override {
    switch (mode) {
      case Mode::velunda_exception: throw VelundaException("Element 'x' (path1): cannot be stitched");
      case Mode::bug: throw std::logic_error("broken invariant");
      case Mode::exit_status: throw SystemExit(3);
      case Mode::full_disk:
        throw std::filesystem::filesystem_error("cannot write", "/tmp/x/temp.png",
                                                std::make_error_code(std::errc::no_space_on_device));
      case Mode::unwritable_document: throw host::HostError("cannot write /tmp/x/temp.svg");
      case Mode::noisy: {
        std::cerr << "first\n";
        // A native library writing straight to the descriptor.
        const char native[] = "native noise\n";
        // Writes straight to descriptor 2, past std::cerr, as native code would. The return value
        // is deliberately discarded.
        ssize_t ignored = ::write(STDERR_FILENO, native, sizeof native - 1);
        (void)ignored;
        std::cerr << "second\n";
        return;
      }
    }
  }
};

// Runs a command in-process and returns (status, output, error text).
std::tuple<int, std::string, std::string> run_in_process(RaisingCommand& command, const fs::path& doc) {
  // Descriptor 2 is pointed at a file with dup2, and the original is kept in 'saved'. stderr is
  // flushed before restoring, so buffered C output lands in the file. The captured text is what
  // reached descriptor 2 after run_command_handled's own handling of the error stream.
  fs::path err = temp_path("captured-err");
  int saved = ::dup(STDERR_FILENO);
  FILE* f = std::fopen(err.c_str(), "w");
  ::dup2(::fileno(f), STDERR_FILENO);
  std::string output;
  // Runs the command with the document path as its only argument. The written document goes into
  // output, and the exit status is returned.
  int status = run_command_handled(command, {doc.string()}, output);
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::fclose(f);
  std::string text = read_file(err);
  fs::remove(err);
  return {status, output, text};
}

}  // namespace

// A VelundaException gives status 0 and prints only its message with a newline, with no report
// around it.
TEST(Entry, VelundaExceptionShowsItsMessageAloneWithStatusZero) {
  auto doc = write_temp("raise.svg", SMALL_SVG);
  RaisingCommand command;
  auto [status, output, err] = run_in_process(command, doc);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "");
  EXPECT_EQ(err, "Element 'x' (path1): cannot be stitched\n");
}

// Any other exception gives status 1 and a report. The report starts with the fixed header and
// includes the tracker line, OS version, Velunda version, and the exception's type and message.
TEST(Entry, UnexpectedFailureGivesTheBugReport) {
  auto doc = write_temp("bug.svg", SMALL_SVG);
  RaisingCommand command;
  command.mode = RaisingCommand::Mode::bug;
  auto [status, output, err] = run_in_process(command, doc);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, "");
  EXPECT_EQ(err.rfind("Velunda experienced an unexpected error. This means it is a bug in Velunda.\n\n", 0), 0u);
  EXPECT_NE(err.find("- create a new issue at " + std::string(ISSUE_TRACKER_URL)), std::string::npos);
  EXPECT_NE(err.find(get_os_version()), std::string::npos);
  EXPECT_NE(err.find("Velunda Version: "), std::string::npos);
  EXPECT_NE(err.find("std::logic_error: broken invariant"), std::string::npos) << err;
  // The stack of the throw is recorded and names the throwing function.
  EXPECT_NE(err.find("run_command_handled"), std::string::npos) << err;
}

// A full disk or an unwritable temporary folder is the machine's state, not
// a bug: the user gets the failure and status 1, without a bug report.
TEST(Entry, FileFailuresGiveAMessageNotABugReport) {
  // Both file failures give status 1 and a message naming the path, and the word "bug" must not
  // appear anywhere.
  auto doc = write_temp("files.svg", SMALL_SVG);
  for (RaisingCommand::Mode mode : {RaisingCommand::Mode::full_disk, RaisingCommand::Mode::unwritable_document}) {
    RaisingCommand command;
    command.mode = mode;
    auto [status, output, err] = run_in_process(command, doc);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output, "");
    EXPECT_EQ(err.rfind("Velunda could not read or write a file: ", 0), 0u) << err;
    EXPECT_NE(err.find("/tmp/x/temp."), std::string::npos) << err;
    EXPECT_EQ(err.find("bug"), std::string::npos) << err;
  }
}

// SystemExit(3) passes its status through unchanged, and no document is written.
TEST(Entry, CommandEndingTheProcessKeepsItsStatusAndWritesNothing) {
  auto doc = write_temp("exit.svg", SMALL_SVG);
  RaisingCommand command;
  command.mode = RaisingCommand::Mode::exit_status;
  auto [status, output, err] = run_in_process(command, doc);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(output, "");
}

// The descriptor-level write is dropped, while the two std::cerr lines keep their order. effect()
// returned normally, so the document is still written.
TEST(Entry, NativeNoiseIsDroppedAndOwnMessagesComeOutInOrder) {
  auto doc = write_temp("noisy.svg", SMALL_SVG);
  RaisingCommand command;
  command.mode = RaisingCommand::Mode::noisy;
  auto [status, output, err] = run_in_process(command, doc);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err, "first\nsecond\n");
  EXPECT_NE(output.find("<svg"), std::string::npos);
}

// CamelCase class names map to snake_case commands and back. class_name_from_command also accepts
// "PNG_realistic", recasing each part so that it gives "PngRealistic".
TEST(CommandTable, NameRulesAndTheirReverse) {
  struct Case {
    const char* class_name;
    const char* command;
  } cases[] = {{"PngRealistic", "png_realistic"},
               {"Print", "print"},
               {"ObjectCommandsToggleVisibility", "object_commands_toggle_visibility"},
               {"LetteringSvgFontToLayers", "lettering_svg_font_to_layers"}};
  for (const auto& c : cases) {
    EXPECT_EQ(command_name_from_class(c.class_name), c.command);
    EXPECT_EQ(class_name_from_command(c.command), c.class_name);
  }
  EXPECT_EQ(class_name_from_command("PNG_realistic"), "PngRealistic");
}

// For every registered entry, its name must be derived from its class name, and the reverse
// mapping must hold too. find_command_class must return that very entry, which is checked by
// pointer equality.
TEST(CommandTable, EveryClassSurvivesTheRoundTrip) {
  ASSERT_FALSE(extensions().empty());
  for (const auto& entry : extensions()) {
    EXPECT_EQ(entry.name, command_name_from_class(entry.class_name));
    EXPECT_EQ(class_name_from_command(entry.name), entry.class_name);
    EXPECT_EQ(find_command_class(entry.class_name), &entry);
  }
}

TEST(CommandTable, ShortOptionFormsOfTheCommands) {
  // Each command maps its short letters to the long option names the parser stores. Dashes and
  // underscores differ between commands and are compared exactly as written.
  const std::map<std::string, std::map<char, std::string>> forms = {
      {"break_apart", {{'m', "method"}}},
      {"fill_to_stroke", {{'t', "threshold_mm"}, {'o', "keep_original"}, {'w', "line_width_mm"}, {'g', "close_gaps"}}},
      {"knockdown_fill",
       {{'k', "keep-holes"}, {'o', "offset"}, {'j', "join-style"}, {'m', "mitre-limit"}, {'s', "shape"},
        {'f', "shape-offset"}, {'p', "shape-join-style"}}},
      {"outline", {{'k', "keep-original"}, {'b', "buffer"}, {'s', "smoothness"}, {'t', "threshold"}, {'i', "inset"}}},
      {"gradient_blocks", {{'e', "end-row-spacing"}}},
      {"cutwork_segmentation", {{'s', "sort_by_color"}, {'k', "keep_original"}}},
      {"lettering_custom_font_dir", {{'d', "path"}}},
      {"letters_to_font", {{'d', "font-dir"}, {'f', "file-format"}, {'c', "import-commands"}}},
      {"lettering_remove_kerning", {{'p', "font-files"}}},
      {"lettering_set_color_sort_index", {{'i', "color-sort-index"}}},
      {"lettering_force_lock_stitches",
       {{'s', "satin_only"}, {'d', "distance"}, {'a', "max_distance"}, {'i', "min_distance"}, {'l', "last_element"}}},
      {"lettering_generate_json",
       {{'n', "font-name"}, {'d', "font-description"}, {'v', "default_variant"}, {'x', "text_direction"},
        {'s', "auto-satin"}, {'r', "reversible"}, {'o', "combine-at-sort-indices"}, {'t', "sortable"},
        {'u', "letter-case"}, {'g', "default-glyph"}, {'z', "size"}, {'i', "min-scale"}, {'a', "max-scale"},
        {'l', "leading"}, {'w', "word-spacing"}, {'b', "letter-spacing"}, {'p', "font-file"}}},
  };
  for (const auto& [command, letters] : forms) {
    // The class is looked up from the command name and instantiated, so the parser being checked
    // is the one a real run would use.
    const CommandEntry* entry = find_command_class(class_name_from_command(command));
    ASSERT_NE(entry, nullptr) << command;
    auto run = entry->make();
    auto* extension = dynamic_cast<VelundaExtension*>(run.get());
    ASSERT_NE(extension, nullptr) << command;
    for (const auto& [letter, name] : letters) {
      EXPECT_EQ(extension->arg_parser.long_name(letter), name) << command << " -" << letter;
    }
  }
}

TEST(Entry, ShortOptionFromAScript) {
  auto doc = write_temp("short.svg", SMALL_SVG);
  // "-i 4" is the short form of color-sort-index, and the value must appear on 'a' in the output.
  auto r = run_velunda_exe("--extension=lettering_set_color_sort_index -i 4 --id=a " + doc.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("velunda:color_sort_index=\"4\""), std::string::npos) << r.out;
}

TEST(BugReport, OsVersionFromReleaseFiles) {
  // get_os_version reads os-release from the given directory. With no file it returns a fixed
  // message; with the file it returns the PRETTY_NAME value without its quotes.
  fs::path etc = temp_path("etc");
  fs::create_directories(etc);
  EXPECT_EQ(get_os_version(etc), "Cannot get Linux distro version");
  std::ofstream(etc / "os-release") << "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
  EXPECT_EQ(get_os_version(etc), "Debian GNU/Linux 12 (bookworm)");
  fs::remove_all(etc);
}

TEST(BugReport, VersionLineReadsTheVersionFile) {
  // The line must start with the prefix and end in a newline. "unknown" in the line shows that the
  // VERSION file was not found.
  std::string v = get_velunda_version();
  EXPECT_EQ(v.rfind("Velunda Version: ", 0), 0u);
  EXPECT_EQ(v.back(), '\n');
  EXPECT_EQ(v.find("unknown"), std::string::npos) << "VERSION file of the checkout not found";
}

TEST(Languages, FirstSetVariableSplitAtColonsWithC) {
  // The first argument that is neither null nor empty is split at colons, and "C" is appended
  // unless it is already there. Here "de:fr" wins over the second argument. The empty strings and
  // nulls are skipped, so "nl_NL" is used. With all four null the result is just "C", and "C:de"
  // stays as it is.
  EXPECT_EQ(languages_from("de:fr", "en_US.UTF-8", nullptr, nullptr), (std::vector<std::string>{"de", "fr", "C"}));
  EXPECT_EQ(languages_from("", nullptr, "", "nl_NL"), (std::vector<std::string>{"nl_NL", "C"}));
  EXPECT_EQ(languages_from(nullptr, nullptr, nullptr, nullptr), (std::vector<std::string>{"C"}));
  EXPECT_EQ(languages_from("C:de", nullptr, nullptr, nullptr), (std::vector<std::string>{"C", "de"}));
}

// A ten-level entity fan-out in one attribute would grow past a gigabyte:
// the document is refused at once, with a message and a failing status.
TEST(EntryProcess, EntityFanOutIsRefusedWithAMessage) {
  // The output command on the fan-out fixture must exit with 1, mention entity declarations and
  // write no output.
  const fs::path fixture = fs::path(VELUNDA_SOURCE_DIR) / "tests" / "hostile" / "fixtures" / "entity_fanout.svg";
  ProcessResult r = run_velunda_exe("--extension=output --format=dst " + fixture.string());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("entity declarations"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(EntryProcess, WindowlessProgramLoadsNoWindowToolkit) {
  // The dynamic loader lists what it would load, without running the program.
  const ProcessResult windowless = run_program("velunda", "", "LD_TRACE_LOADED_OBJECTS=1");
  const ProcessResult windows = run_program(WINDOW_PROGRAM_NAME, "", "LD_TRACE_LOADED_OBJECTS=1");
  ASSERT_NE(windowless.out.find("libxml2"), std::string::npos) << windowless.out;
  EXPECT_NE(windows.out.find("libwx_"), std::string::npos) << windows.out;
  for (const char* toolkit : {"libwx_", "libgtk", "libgdk", "libX11"}) {
    EXPECT_EQ(windowless.out.find(toolkit), std::string::npos) << toolkit << "\n" << windowless.out;
  }
}

TEST(EntryProcess, WindowCommandsRunInTheWindowProgram) {
  // Without a display the window commands say so, or refuse before any
  // window: the program Inkscape starts must give exactly what the window
  // program gives.
  auto doc = write_temp("window.svg", SMALL_SVG);
  for (const std::string& args : {"--extension=element_info " + doc.string(), "--extension=about " + doc.string(),
                                 "--extension=params --id=a " + doc.string()}) {
    SCOPED_TRACE(args);
    // env -u removes both display variables. The velunda program must then give the same status,
    // output and error as the window program run directly, and the error must not be empty.
    const ProcessResult direct = run_program(WINDOW_PROGRAM_NAME, args, "env -u DISPLAY -u WAYLAND_DISPLAY");
    const ProcessResult handed = run_program("velunda", args, "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(handed.status, direct.status);
    EXPECT_EQ(handed.out, direct.out);
    EXPECT_EQ(handed.err, direct.err);
    EXPECT_FALSE(handed.err.empty());
  }
  fs::remove(doc);
}

TEST(EntryProcess, UnversionedDocumentQuestionGoesThroughTheWindowProgram) {
  // Old settings in a document without a version: the user is asked in a
  // window; without a display nobody can answer and nothing is migrated.
  auto doc = write_temp("unversioned.svg",
                        "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                        "<path id='p' d='M 0 0 L 10 10' style='stroke:#000000;fill:none' embroider_angle='30'/></svg>");
  // embroider_angle is an old setting in a document without a version. With no display, the run
  // still ends with status 0, reports that no window can ask the question, and leaves the
  // attribute unchanged in the output.
  const ProcessResult r =
      run_program("velunda", "--extension=flip --id=p " + doc.string(), "env -u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("No window can be shown to ask whether to update it"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("embroider_angle=\"30\""), std::string::npos) << r.out;
  fs::remove(doc);
}

TEST(CommandTable, WindowCommandsAreTheWindowProgramsOwn) {
  // The classes marked opens_window must be exactly the window program's own entries.
  std::set<std::string> named, installed;
  for (const auto& entry : extensions()) {
    if (entry.opens_window) named.insert(entry.class_name);
  }
  for (const auto& entry : window_command_entries()) installed.insert(entry.class_name);
  EXPECT_EQ(named, installed);
  // A windowless command cannot be replaced by one of the window program.
  EXPECT_THROW(install_window_commands({*find_command_class("UpdateSvg")}), std::logic_error);

  // After installing the window commands, every entry must still have a factory. Each command it
  // makes must report the entry's name.
  install_window_commands(window_command_entries());
  for (const auto& entry : extensions()) {
    SCOPED_TRACE(entry.name);
    ASSERT_TRUE(entry.make);
    const std::unique_ptr<CommandRun> run = entry.make();
    if (auto* command = dynamic_cast<VelundaExtension*>(run.get())) {
      EXPECT_EQ(command->name(), entry.name);
    }
  }
}
