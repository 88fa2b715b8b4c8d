/*
 * Saves a folder as the custom font directory after checking that the path names an existing
 * directory. The error_code overload makes an unreadable path count as missing instead of
 * throwing.
 */
#include "extensions/lettering_custom_font_dir.hpp"

#include <filesystem>
#include <iostream>

#include "i18n.hpp"
#include "lettering/font.hpp"

namespace velunda {

LetteringCustomFontDir::LetteringCustomFontDir() {
  arg_parser.add_string("path", "").short_name('d').folder()
      .label("Custom font directory")
      .description("Folder holding your own lettering fonts, one subfolder per font.");
}

void LetteringCustomFontDir::effect() {
  const std::string path = options.string("path");
  std::error_code error;
  if (path.empty() || !std::filesystem::is_directory(path, error)) {
    std::cerr << _("Please specify the directory of your custom fonts.") << "\n";
    return;
  }
  lettering::set_custom_font_dir(path);
}

}  // namespace velunda
