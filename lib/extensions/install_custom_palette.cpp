#include "extensions/install_custom_palette.hpp"

#include <iostream>
#include <system_error>

#include "exceptions.hpp"
#include "extensions/palette_to_text.hpp"
#include "extensions/utils/inkscape.hpp"
#include "i18n.hpp"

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
  bool copied = fs::equivalent(file, target, ec);
  if (!copied) {
    ec.clear();
    fs::copy_file(file, target, fs::copy_options::overwrite_existing, ec);
    copied = !ec;
  }
  if (!copied || !fs::exists(target, ec)) {
    fail("Something wwent wrong. Velunda wasn't able to copy your palette file into the Inkscape palettes folder. "
         "Please do it manually.");
  }
}

}  // namespace velunda
