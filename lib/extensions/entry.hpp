// The process entry: start-up, command dispatch and failure handling.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velunda {

class CommandRun;

// Runs the program with the process's arguments and returns the exit status.
int run_velunda(int argc, char** argv);

// What the entry asks through a window when the window program has
// installed it. Without it (the program Inkscape starts for every command)
// the entry hands these over to the window program.
struct WindowQuestions {
  // A modal error box; false when no window can be shown.
  std::function<bool(const std::string& message)> show_startup_error;
  // Whether to update an unversioned document with embroidery settings.
  std::function<bool()> ask_for_document_update;
  // Whether a window can be shown at all.
  std::function<bool()> can_show_windows;
};
void install_window_questions(WindowQuestions questions);

// The window program's sole argument that makes it only ask whether to
// update an unversioned document: exit status 0 for yes, 1 for no, 2 when
// no window can be shown.
inline constexpr const char* ASK_DOCUMENT_UPDATE_ARGUMENT = "--ask-document-update";

// Runs one command under the error-stream capture and the failure handling
// of the entry. Returns the exit status; `output` receives the bytes meant
// for standard output (only when the command succeeded).
int run_command_handled(CommandRun& command, const std::vector<std::string>& args, std::string& output);

}  // namespace velunda
