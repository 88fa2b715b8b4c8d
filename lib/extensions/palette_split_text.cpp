/*
 * Splits each selected text element into one text element per non-blank line. text_lines_reversed
 * collects the lines bottom-first. split_text then drops the transform and shape-inside and saves
 * the document to a temporary file. Inkscape is asked for the text's bounding box, and new text
 * elements are stacked from the box's bottom edge upward in equal steps, each carrying the old
 * style and transform. The new elements go into the original's parent, and the original is
 * removed.
 */
#include "extensions/palette_split_text.hpp"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "exceptions.hpp"
#include "extensions/utils/inkscape.hpp"
#include "host/document.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
// lib/output.hpp (TemporaryDirectory); a plain "output.hpp" would name this
// folder's command header.
#include "../output.hpp"
#include "svg/tags.hpp"
#include "utils/string_utils.hpp"

namespace velunda {

std::vector<std::string> text_lines_reversed(host::Element text) {
  std::vector<std::string> lines;
  // Once any span with the "line" role is found, the raw line breaks are not read, so line spans
  // take precedence over the text content.
  bool line_spans = false;
  for (host::Element child : text.children()) {
    if (child.is(host::Tag::Tspan) && child.get(SODIPODI_ROLE, "") == "line") {
      line_spans = true;
      lines.push_back(child.text_content());
    }
  }
  if (!line_spans) {
    std::istringstream in(text.text_content());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  // A trailing carriage return is dropped so that CRLF text gives the same lines as LF text, for
  // example "Red 1\r" becomes "Red 1".
  for (std::string& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  // The lines are reversed because split_text places them from the bottom of the box upward.
  std::reverse(lines.begin(), lines.end());
  // Lines of only spaces and tabs are dropped, so "A\n \nB" yields {"B", "A"}.
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string& line) {
                               return line.find_first_not_of(" \t") == std::string::npos;
                             }),
              lines.end());
  return lines;
}

void PaletteSplitText::effect() {
  // Selected elements that are not text are skipped without a message; only an empty selection is
  // reported, and it is not an error.
  const std::vector<host::Element> selected = document->selection().rendering_order();
  if (selected.empty()) {
    std::cerr << _("Please select one or more text elements to split lines.") << "\n";
    return;
  }
  for (host::Element node : selected) {
    if (node.is(host::Tag::Text)) split_text(node);
  }
}

void PaletteSplitText::split_text(host::Element text) {
  const std::vector<std::string> lines = text_lines_reversed(text);
  host::Style style = text.style();
  // The edited style and the removed transform are in place before the save below, so Inkscape
  // measures the text in its own untransformed coordinates.
  style.remove("shape-inside");
  text.set_style(style);
  // The transform is kept here and set again on every piece, so the pieces end up where the
  // original text was.
  const std::optional<std::string> transform = text.get("transform");
  text.remove_attribute("transform");

  // The editor lays the text out; its box without the transform places the
  // lines.
  TemporaryDirectory directory("inkscape-command");
  const std::filesystem::path file = directory.path() / "input.svg";
  document->save(file);
  std::string output;
  try {
    output = inkscape(file.string(), {},
                      {{"X", true}, {"Y", true}, {"W", true}, {"H", true}, {"query_id", text.get_id()}});
  } catch (const CommandNotFound& failure) {
    throw VelundaException(failure.what());
  } catch (const ProgramRunFailed& failure) {
    throw VelundaException(format_text(_("Inkscape could not measure the text %s: %s"),
                                       {text.get_id(), failure.stderr_text}));
  }
  std::vector<double> box;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    // Every output line that reads as a number is kept and divided by the document scale, to bring
    // it into user units; the first four are taken as X, Y, W and H in that order.
    if (std::optional<double> number = host::parse_number(line)) box.push_back(*number / document->scale());
  }
  if (box.size() < 4) {
    throw VelundaException(format_text(_("Inkscape did not report the size of the text %s."), {text.get_id()}));
  }
  const double x = box[0];
  // Placement starts at the bottom edge, Y + H, and moves up H divided by the line count per line.
  // For example, Y=10, H=30 and 3 lines give y=40 for the last line, 30 for the middle line and 20
  // for the first.
  double y = box[1] + box[3];
  // With no lines the step is 0, which avoids dividing by zero; no piece is made and the original
  // text is still removed.
  const double step = lines.empty() ? 0.0 : box[3] / static_cast<double>(lines.size());

  host::Element parent = text.parent();
  const std::string style_text = style.to_string();
  for (const std::string& line : lines) {
    // Each piece is inserted at index 0 of the parent. Because the bottom line comes first in the
    // loop, the top line ends up first in document order.
    host::Element piece = parent.insert(0, parent.add_child(SVG_TEXT_TAG));
    piece.set("id", document->unique_id("text"));
    // An empty style string is not written, so the piece has no style attribute at all.
    if (!style_text.empty()) piece.set("style", style_text);
    piece.set("x", shortest_number_text(x));
    piece.set("y", shortest_number_text(y));
    if (transform) piece.set("transform", *transform);
    piece.set_text(line);
    y -= step;
  }
  text.remove();
}

}  // namespace velunda
