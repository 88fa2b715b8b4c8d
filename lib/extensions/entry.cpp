#include "extensions/entry.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "debug/config.hpp"
#include "debug/debug_geometry.hpp"
#include "debug/logging.hpp"
#include "debug/startup.hpp"
#include "exceptions.hpp"
#include "bug_report.hpp"
#include "extensions/error_capture.hpp"
#include "extensions/registry.hpp"
#include "extensions/utils/inkscape.hpp"
#include "host/errors.hpp"
#include "i18n.hpp"
#include "threads/catalog.hpp"
#include "update.hpp"
#include "utils/paths.hpp"

namespace velunda {

namespace {

// Writes all of `bytes`; the error number of the failure otherwise (0 on
// success).
int write_fd(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Set when the process started without a standard output.
bool standard_output_closed = false;

// A standard stream the process was started without would be taken by the
// next file the program opens, and the result or the messages written into
// that file. Each one missing is held by the null device instead; a missing
// standard output is remembered, because the result then has nowhere to go.
void reserve_standard_streams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) standard_output_closed = true;
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

// The result of a command is the file the user saves or the document the
// editor takes back: when it cannot be written (a full disk, a closed
// standard output) the run has failed, and says so.
int write_result(const std::string& bytes) {
  const int error = standard_output_closed ? EBADF : write_fd(STDOUT_FILENO, bytes);
  if (error == 0) return 0;
  std::string message = _("Error writing to %(path)s: %(error)s");
  const std::pair<std::string_view, std::string> fields[] = {{"%(path)s", _("standard output")},
                                                             {"%(error)s", std::strerror(error)}};
  for (const auto& [field, value] : fields) {
    if (std::size_t at = message.find(field); at != std::string::npos) message.replace(at, field.size(), value);
  }
  std::cerr << message << std::endl;
  return 1;
}

std::string file_failure_message(const std::string& what) {
  return format_text(_("Velunda could not read or write a file: %s"), {what}) + "\n\n" +
         _("Please check that the disk and the temporary folder have room and can be written.");
}

std::string no_arguments_message() {
  return _("No arguments given, exiting!") + "\n\n" + _("Velunda is an Inkscape extension.") + "\n\n" +
         _("Please enter arguments or run Velunda through the Inkscape extensions menu.");
}

WindowQuestions window_questions;

fs::path window_program() { return executable_dir() / WINDOW_PROGRAM_NAME; }

// Replaces this process by the window program with the same arguments.
// Returns only when that fails, after saying why.
int hand_over_to_window_program(int argc, char** argv) {
  const std::string program = window_program().string();
  std::vector<char*> arguments(argv, argv + argc);
  arguments[0] = const_cast<char*>(program.c_str());
  arguments.push_back(nullptr);
  ::execv(program.c_str(), arguments.data());
  std::cerr << "velunda: "
            << format_text(_("cannot start the window program %s: %s"), {program, std::strerror(errno)}) << "\n";
  return 1;
}

// Asks the window program, run as a child that shares only the error
// stream: standard output carries this command's result.
bool ask_window_program_for_update() {
  const std::string program = window_program().string();
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string argument = ASK_DOCUMENT_UPDATE_ARGUMENT;
  char* arguments[] = {const_cast<char*>(program.c_str()), argument.data(), nullptr};
  pid_t child = 0;
  const int error = ::posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (error == 0) {
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) <= 1) return WEXITSTATUS(status) == 0;
  }
  // Said here: the error stream of this process keeps only its own messages.
  std::cerr << _("Unversioned Velunda SVG file detected.") << " "
            << _("No window can be shown to ask whether to update it, so it was not updated.") << "\n";
  return false;
}

// The command name given by --extension (empty when none); the other
// arguments go to `command_args`.
std::string split_extension_argument(const std::vector<std::string>& args, std::vector<std::string>& command_args) {
  std::string extension;
  bool found_extension = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!found_extension && a.rfind("--extension=", 0) == 0) {
      extension = a.substr(12);
      found_extension = true;
    } else if (!found_extension && a == "--extension" && i + 1 < args.size()) {
      extension = args[++i];
      found_extension = true;
    } else {
      command_args.push_back(a);
    }
  }
  return extension;
}

}  // namespace

void install_window_questions(WindowQuestions questions) { window_questions = std::move(questions); }

int run_command_handled(CommandRun& command, const std::vector<std::string>& args, std::string& output) {
  std::ostringstream out;
  int status = 0;
  save_stderr();
  try {
    command.run(args, out);
    output = std::move(out).str();
  } catch (const host::DocumentLimitError& e) {
    if (e.limit() == host::DocumentLimitError::Limit::entity_expansion) {
      std::cerr << _("Velunda does not read this SVG file: its entity declarations (<!ENTITY ...>) expand to "
                     "more text than any drawing needs. Remove them, or save the drawing again from Inkscape.")
                << "\n";
    } else {
      std::cerr << _("Velunda cannot read this SVG file: it is larger than 2 GB.") << "\n";
    }
    status = 1;
  } catch (const host::XmlSyntaxError&) {
    std::cerr << _("Velunda cannot read your SVG file. This is often the case when you use a file which has "
                   "been created with Adobe Illustrator.")
              << "\n\n"
              << _("Try to import the file into Inkscape through 'File > Import...' (Ctrl+I)") << "\n";
  } catch (const host::NestingTooDeepError& e) {
    std::cerr << format_text(_("Velunda cannot read your SVG file: its groups and objects are nested more than %s "
                               "levels deep."),
                             {std::to_string(e.limit())})
              << "\n\n"
              << _("Please ungroup the drawing (Object > Ungroup) and try again.") << "\n";
  } catch (const VelundaException& e) {
    std::cerr << e.what() << "\n";
  } catch (const SystemExit& e) {
    status = e.status();
  } catch (const UsageError& e) {
    std::cerr << e.what() << "\n";
    status = 1;
  } catch (const host::UsageError& e) {
    std::cerr << e.what() << "\n";
    status = 1;
  } catch (const std::system_error& e) {
    // Files the command needs (its temporary folder, a file it writes) and
    // the disk they are on are the user's machine, not a fault of ours.
    std::cerr << file_failure_message(e.what()) << "\n";
    status = 1;
  } catch (const host::HostError& e) {
    // What is left of the document model's errors after the ones above are
    // the files it reads and writes.
    std::cerr << file_failure_message(e.what()) << "\n";
    status = 1;
  } catch (...) {
    std::cerr << format_uncaught_exception(std::current_exception());
    status = 1;
  }
  restore_stderr();
  return status;
}

int run_velunda(int argc, char** argv) {
  reserve_standard_streams();
  std::vector<std::string> args(argv + 1, argv + argc);

  // 1. A configuration in the old format is refused outright.
  fs::path program = program_dir();
  std::error_code ec;
  if (fs::exists(program / "DEBUG.ini", ec)) {
    std::cerr << "ERROR: old DEBUG.ini exists, please reformat it to DEBUG.toml and remove DEBUG.ini file\n";
    return 1;
  }

  // 2. Start-up configuration and mode.
  debug::DebugConfig config;
  try {
    config = debug::read_debug_config(program / "DEBUG.toml");
  } catch (const debug::ConfigError& e) {
    std::cerr << "DEBUG.toml: " << e.what() << "\n";
    return 1;
  }
  set_force_frozen(config.force_frozen);
  bool packaged = is_packaged_mode();
  init_translation();
  // A user's palettes (installed or generated into the editor's folder)
  // come before, and replace, the bundled ones of the same file name.
  set_palette_dirs({guess_inkscape_config_path() / "palettes", get_bundled_dir("palettes")});

  // The window program's question on behalf of a windowless command.
  if (window_questions.ask_for_document_update && args.size() == 1 && args[0] == ASK_DOCUMENT_UPDATE_ARGUMENT) {
    if (!window_questions.can_show_windows()) return 2;
    return window_questions.ask_for_document_update() ? 0 : 1;
  }

  // 3. Nothing to do without arguments.
  if (args.empty()) {
    if (packaged && !window_questions.show_startup_error) hand_over_to_window_program(argc, argv);
    if (!packaged || !window_questions.show_startup_error(no_arguments_message())) {
      std::cerr << no_arguments_message() << "\n";
    }
    return 1;
  }

  // A command that opens windows runs in the window program.
  std::vector<std::string> command_args;
  const std::string extension = split_extension_argument(args, command_args);
  const CommandEntry* entry = find_command_class(class_name_from_command(extension));
  if (entry != nullptr && entry->name == extension && !entry->make) {
    return hand_over_to_window_program(argc, argv);
  }

  // 4. Logging and development switches.
  debug::StartupSwitches switches;
  try {
    auto env = debug::StartupEnvironment::from_process();
    debug::setup_logging(config, packaged, env, program);
    switches = debug::resolve_switches(config, packaged, env, args, program);
  } catch (const debug::StartupError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  if (std::getenv("VELUNDA_PROFILE_CHILD") != nullptr) switches.profiler_type = "none";
  debug::attach_debugger(switches.debug_type, config.wait_attach);
  debug::enable_geometry_log();
  debug::log_startup_facts(switches, args);

  // 5./6. The command named by --extension; the rest is the command's.
  if (extension.empty()) {
    std::cerr << "velunda: " << _("no command given; run with --extension=<command name>") << "\n";
    return 1;
  }
  if (entry == nullptr || entry->name != extension) {
    std::cerr << "velunda: " << format_text(_("unknown command '%s'"), {extension}) << "\n";
    return 1;
  }

  // 7. Under a debugger or profiler failures pass unhandled.
  if (switches.profiler_type != "none") {
    std::vector<std::string> argv_all(argv, argv + argc);
    argv_all[0] = (executable_dir() / "velunda").string();
    return debug::run_under_profiler(switches.profiler_type, argv_all, program / config.profile_file_base);
  }
  // Unversioned documents with embroidery settings are asked about.
  if (window_questions.ask_for_document_update) {
    set_update_request(window_questions.ask_for_document_update);
  } else {
    set_update_request(ask_window_program_for_update);
  }
  std::unique_ptr<CommandRun> command = entry->make();
  if (switches.debugger_attached || switches.debug_type != "none") {
    std::ostringstream out;
    command->run(command_args, out);
    return write_result(out.str());
  }
  std::string output;
  int status = run_command_handled(*command, command_args, output);
  if (status == 0 && !output.empty()) status = write_result(output);
  return status;
}

}  // namespace velunda
