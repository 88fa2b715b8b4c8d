/*
 * Strips the SVG font definition out of each listed font file. effect splits the font-files option
 * at '|' and skips empty parts and paths that are not regular files. Each remaining file is
 * loaded, its first svg:font element is removed, and the file is saved over itself.
 */
#include "extensions/lettering_remove_kerning.hpp"

#include <filesystem>
#include <iostream>

#include "host/document.hpp"
#include "host/namespaces.hpp"
#include "i18n.hpp"

namespace velunda {

LetteringRemoveKerning::LetteringRemoveKerning() {
  arg_parser.add_string("font-files", "").short_name('p').files("svg")
      .label("Font files")
      .description("Paths of the SVG font files to clean, separated by |.");
}

void LetteringRemoveKerning::effect() {
  const std::string list = options.string("font-files");
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t bar = list.find('|', start);
    const std::string path = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // A path with no later '|' moves start past the end so the loop stops; "a.svg||b.svg" yields
    // a.svg, then an empty part that is skipped, then b.svg.
    start = bar == std::string::npos ? list.size() + 1 : bar + 1;
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) continue;
    try {
      std::unique_ptr<host::Document> font_file = host::Document::load_file(path);
      for (host::Element node : font_file->root().descendants()) {
        if (node.local_name() == "font" && node.namespace_uri() == host::SVG_NAMESPACE) {
          node.remove();
          // The file is saved only when a font element was found, so files without one stay
          // untouched; break also stops walking descendants after the removal.
          font_file->save(path);
          break;
        }
      }
    } catch (const std::exception& e) {
      // A file that cannot be read is reported and the loop goes on with the next path.
      std::cerr << format_text(_("The font file %s cannot be read: %s"), {path, e.what()}) << "\n";
    }
  }
}

}  // namespace velunda
