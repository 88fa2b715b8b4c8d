// The process entry: start-up, command dispatch and failure handling.
#pragma once

#include <string>
#include <vector>

namespace velunda {

class CommandRun;

// Runs the program with the process's arguments and returns the exit status.
int run_velunda(int argc, char** argv);

// Runs one command under the error-stream capture and the failure handling
// of the entry. Returns the exit status; `output` receives the bytes meant
// for standard output (only when the command succeeded).
int run_command_handled(CommandRun& command, const std::vector<std::string>& args, std::string& output);

}  // namespace velunda
