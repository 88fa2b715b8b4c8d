#include "extensions/install_custom_palette.hpp"

#include <iostream>
#include <optional>
#include <system_error>

#include "exceptions.hpp"
#include "extensions/palette_to_text.hpp"
#include "extensions/utils/inkscape.hpp"
#include "i18n.hpp"
#include "utils/atomic_file.hpp"
#include "utils/regular_file.hpp"

namespace velunda {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::cerr << message << "\n";
  throw SystemExit(1);
}

}  // namespace

std::string installed_palette_name(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.starts_with("Velunda") ? name : "Velunda " + name;
}

InstallCustomPalette::InstallCustomPalette() {
  arg_parser.add_string("filepath", "")
      .label("Choose file")
      .file("gpl")
      .description("A GIMP palette file (.gpl) to add to the thread palettes.");
}

void InstallCustomPalette::effect() {
  const fs::path file = options.string("filepath");
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec)) fail(_("File does not exist."));
  if (!file.string().ends_with(".gpl")) fail(_("Wrong file type. Velunda only accepts gpl color palettes."));
  const fs::path folder = guess_inkscape_config_path() / "palettes";
  if (!fs::is_directory(folder, ec)) {
    fail(_("Velunda cannot find your palette folder automatically. Please install your palette manually."));
  }
  // A file that is no palette would be skipped by the catalog without a
  // word; it is refused here, where the user can still be told.
  read_palette_file_or_exit(file.string());

  const fs::path target = folder / installed_palette_name(file);
  // Installing the installed file again is no copy at all.
  if (fs::equivalent(file, target, ec)) return;
  std::string error;
  const std::optional<std::string> text = read_regular_file(file, &error, MAX_PALETTE_FILE_SIZE);
  if (!text) fail(format_text(_("Velunda cannot read the palette file: %s"), {error}));
  // All or nothing, and never through a link of that name.
  try {
    write_file_atomically(target, *text, NewFileAccess::everyone);
  } catch (const std::system_error& failure) {
    fail(format_text(_("Velunda wasn't able to copy your palette file into the Inkscape palettes folder (%s). "
                       "Please do it manually."),
                     {failure.code().message()}));
  }
}

}  // namespace velunda
