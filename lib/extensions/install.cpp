/*
 * Copies the bundled palettes and command symbols into the editor's configuration folder, one step
 * per boolean option. effect walks a table that pairs each option with a bundled source folder, a
 * target subfolder and a failure message, and passes each chosen step to copy_addon_files. That
 * function reads every regular file of the source and writes it atomically into the target. Read
 * and write failures both come out of it as filesystem_error, which effect catches to print the
 * step's message with the issue tracker address.
 */
#include "extensions/install.hpp"

#include <iostream>
#include <optional>
#include <system_error>

#include "bug_report.hpp"
#include "extensions/utils/inkscape.hpp"
#include "exceptions.hpp"
#include "i18n.hpp"
#include "utils/atomic_file.hpp"
#include "utils/regular_file.hpp"
#include "utils/paths.hpp"

namespace velunda {

namespace fs = std::filesystem;

void copy_addon_files(const fs::path& source, const fs::path& destination) {
  fs::create_directories(destination);
  // The walk does not descend: subfolders and any other entry that is not a regular file are left
  // out.
  for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    std::string error;
    const std::optional<std::string> bytes = read_regular_file(entry.path(), &error);
    // Files already written before a failure stay in the destination.
    if (!bytes) throw fs::filesystem_error(error, entry.path(), std::make_error_code(std::errc::io_error));
    // Each file whole or not at all; a link in the profile is replaced, never
    // written through.
    try {
      write_file_atomically(destination / entry.path().filename(), *bytes, NewFileAccess::everyone);
    } catch (const std::system_error& failure) {
      throw fs::filesystem_error(failure.what(), destination / entry.path().filename(), failure.code());
    }
  }
}

Install::Install() {
  arg_parser.add_boolean("install-palettes", false)
      .label("Install thread color palettes")
      .description("Copies the thread manufacturers' palettes into Inkscape's swatches.");
  arg_parser.add_boolean("install-symbol-libraries", false)
      .label("Install symbol libraries")
      .description("Copies the command symbols into Inkscape's symbols dialog.");
}

void Install::effect() {
  // The document stays as it is.
  skip_output();
  struct Step {
    const char* option;
    fs::path source;
    const char* target;
    std::string failure;
  };
  const Step steps[] = {
      {"install-palettes", get_bundled_dir("palettes"), "palettes",
       _("Could not install color palettes. Please file an issue on")},
      {"install-symbol-libraries", get_bundled_dir("addons") / "symbols", "symbols",
       _("Could not install the symbol libraries. Please file an issue on")},
  };
  bool failed = false;
  const fs::path config = guess_inkscape_config_path();
  // A failed step is reported and the next one still runs. Exit status 1 comes only after every
  // chosen step has been tried.
  for (const Step& step : steps) {
    if (!options.boolean(step.option)) continue;
    try {
      copy_addon_files(step.source, config / step.target);
    } catch (const fs::filesystem_error& error) {
      std::cerr << step.failure << " " << ISSUE_TRACKER_URL << "\n\n" << error.what() << "\n";
      failed = true;
    }
  }
  if (failed) throw SystemExit(1);
  std::cerr << _("Successfully installed Addons.") << "\n\n" << _("Please restart Inkscape.") << "\n";
}

}  // namespace velunda
