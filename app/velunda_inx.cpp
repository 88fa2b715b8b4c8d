// Writes Inkscape's extension description files (.inx) of every Velunda
// command and machine-file format into a folder.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "extensions/menu.hpp"
#ifdef VELUNDA_WINDOW_COMMANDS
#include "extensions/window_commands.hpp"
#endif

// Takes the output folder and an optional program path, which defaults to "bin/velunda" and is
// passed to generate_inx_files; any other argument count prints the usage and exits with 1.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: velunda_inx <output folder> [<program path relative to the folder>]\n";
    return 1;
  }
#ifdef VELUNDA_WINDOW_COMMANDS
  // In builds with window commands they are installed before generate_inx_files runs, so the
  // generated list can include them.
  velunda::install_window_commands(velunda::window_command_entries());
#endif
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::cerr << "velunda_inx: cannot create " << folder << ": " << error.message() << "\n";
    return 1;
  }
  for (const velunda::InxFile& file : velunda::generate_inx_files(argc == 3 ? argv[2] : "bin/velunda")) {
    std::ofstream out(folder / file.file_name, std::ios::binary | std::ios::trunc);
    out << file.text;
    out.close();
    // Checked after close so that a failed final flush is caught too; the first failed file stops
    // the run with status 1, and files already written stay in the folder.
    if (!out) {
      std::cerr << "velunda_inx: cannot write " << (folder / file.file_name) << "\n";
      return 1;
    }
  }
  return 0;
}
