// Running the editor's own command line (and other programs) as a child
// process without a shell.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace velunda {

// The environment of a child process: LD_LIBRARY_PATH restored from
// LD_LIBRARY_PATH_ORIG, or removed, so a bundle's library path does not
// reach other programs.
std::vector<std::string> child_environment();

// The executable that is run: INKSCAPE_COMMAND if set, else "inkscape".
std::string inkscape_executable_name();

// The value of a named option: a flag (true gives the bare flag, false drops
// it), a text, or a list of texts (the option is repeated once per value).
using ArgValue = std::variant<bool, std::string, std::vector<std::string>>;

struct NamedArg {
  std::string name;
  ArgValue value;
};

// "Can not find the command: '<program>'".
class CommandNotFound : public std::runtime_error {
 public:
  explicit CommandNotFound(const std::string& program);
  std::string program;
};

// A program that exited with a non-zero status.
class ProgramRunFailed : public std::runtime_error {
 public:
  ProgramRunFailed(std::string program, int status, std::string stderr_text, std::string stdout_text,
                   std::vector<std::string> args);
  std::string program;
  int status;
  std::string stderr_text;
  std::string stdout_text;
  std::vector<std::string> args;
};

// One named option as command-line text: underscores become hyphens, one
// hyphen for a one-letter name (or always with `oldie`), two otherwise.
std::vector<std::string> to_arg(const std::string& name, const ArgValue& value, bool oldie = false);

// The program found by which(), then every named option, then the
// positional arguments (absent ones skipped).
std::vector<std::string> to_args(const std::string& program,
                                 const std::vector<std::optional<std::string>>& positionals,
                                 const std::vector<NamedArg>& named, bool oldie = false);

// An absolute path to an existing file as it is, else a search of PATH;
// CommandNotFound when nothing is found.
std::string which(const std::string& program);

struct CallOptions {
  std::optional<std::string> stdin_data;
  bool oldie = false;
  // The child's working directory; the caller's when absent.
  std::optional<std::filesystem::path> working_directory;
};

// Runs a program and returns its standard output.
std::string call(const std::string& program, const std::vector<std::optional<std::string>>& positionals,
                 const std::vector<NamedArg>& named, const CallOptions& options = {});

// Runs the editor on a file. A named option "actions" of more than 7000
// characters goes through the editor's shell mode on standard input.
std::string inkscape(const std::string& svg_file, const std::vector<std::optional<std::string>>& positionals,
                     const std::vector<NamedArg>& named);

// The output of a shell-mode run between its first and second prompt,
// without the echoed first line.
std::string clean_shell_output(const std::string& output);

inline constexpr std::size_t MAX_ACTIONS_ON_COMMAND_LINE = 7000;

// The editor's user configuration directory (palettes/ and symbols/ live
// in it).
std::filesystem::path guess_inkscape_config_path();

}  // namespace velunda
