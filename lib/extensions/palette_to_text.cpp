/*
 * Reads a GIMP palette file and writes its threads as text objects in a new layer.
 * read_palette_file_or_exit checks the path and the header, and reports skipped lines, before
 * effect uses the palette. effect appends a group marked as an Inkscape layer to the root and adds
 * one text per thread, filled with the thread's colour and stacked 5 units apart.
 */
#include "extensions/palette_to_text.hpp"

#include <iostream>
#include <system_error>

#include "exceptions.hpp"
#include "host/document.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"
#include "threads/palette.hpp"

namespace velunda {

namespace fs = std::filesystem;

ThreadPalette read_palette_file_or_exit(const std::string& path) {
  std::error_code ec;
  // The error_code overload makes an unreadable path count as "not a file" instead of throwing; an
  // empty path is rejected before any file system call.
  if (path.empty() || !fs::is_regular_file(path, ec)) {
    std::cerr << _("File does not exist.") << "\n";
    throw SystemExit(1);
  }
  ThreadPalette palette = ThreadPalette::from_file(path);
  if (!palette.is_gimp_palette()) {
    std::cerr << _("Cannot read palette: invalid GIMP palette header") << "\n";
    throw SystemExit(1);
  }
  if (!palette.skipped_lines().empty()) {
    std::string numbers;
    for (std::size_t line : palette.skipped_lines()) numbers += (numbers.empty() ? "" : ", ") + std::to_string(line);
    std::cerr << format_text(_("These lines of the palette file are not threads (red green blue name number) and "
                               "were skipped: %s"),
                             {numbers})
              << "\n";
  }
  return palette;
}

PaletteToText::PaletteToText() {
  arg_parser.add_string("file", "").label("Choose file").file("gpl").description("The GIMP palette file (.gpl) to show as text.");
}

void PaletteToText::effect() {
  const ThreadPalette palette = read_palette_file_or_exit(options.string("file"));

  host::Element layer = svg().add_child(SVG_GROUP_TAG);
  // An earlier palette layer is the user's, maybe edited: it stays, and the
  // new one gets an id of its own.
  layer.set("id", document->get_element_by_id(PALETTE_LAYER_ID) ? document->unique_id(PALETTE_LAYER_ID)
                                                                : std::string(PALETTE_LAYER_ID));
  layer.set(INKSCAPE_LABEL, _("Thread Palette") + ": " + palette.name());
  layer.set(INKSCAPE_GROUPMODE, "layer");

  std::size_t index = 0;
  for (const ThreadPalette::Thread& thread : palette) {
    host::Element text = layer.add_child(SVG_TEXT_TAG);
    text.set("id", document->unique_id("text"));
    text.set("style", "fill:" + thread.color.to_hex_str() + ";font-size:4px;");
    text.set("x", "0");
    // The y value is 5 times the thread's index, written as "0" for the first thread and as "10.0"
    // for the third.
    text.set("y", index == 0 ? std::string("0") : std::to_string(index * 5) + ".0");
    // A missing name or number becomes an empty string, so the text can start or end with a space.
    text.set_text(thread.color.name.value_or("") + " " + thread.color.number.value_or(""));
    ++index;
  }
}

}  // namespace velunda
