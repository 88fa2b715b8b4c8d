#include "extensions/install.hpp"

#include <iostream>

#include "bug_report.hpp"
#include "extensions/utils/inkscape.hpp"
#include "i18n.hpp"
#include "utils/paths.hpp"

namespace velunda {

namespace fs = std::filesystem;

void copy_addon_files(const fs::path& source, const fs::path& destination) {
  fs::create_directories(destination);
  for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), destination / entry.path().filename(), fs::copy_options::overwrite_existing);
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
  };
  const Step steps[] = {
      {"install-palettes", get_bundled_dir("palettes"), "palettes"},
      {"install-symbol-libraries", get_bundled_dir("addons") / "symbols", "symbols"},
  };
  bool failed = false;
  const fs::path config = guess_inkscape_config_path();
  for (const Step& step : steps) {
    if (!options.boolean(step.option)) continue;
    try {
      copy_addon_files(step.source, config / step.target);
    } catch (const fs::filesystem_error& error) {
      std::cerr << _("Could not install color palettes. Please file an issue on") << " " << ISSUE_TRACKER_URL
                << "\n\n"
                << error.what() << "\n";
      failed = true;
    }
  }
  if (!failed) std::cerr << _("Successfully installed Addons.") << "\n\n" << _("Please restart Inkscape.") << "\n";
}

}  // namespace velunda
