/*
 * Converts each path among the selected elements and their descendants from a zig-zag drawn across
 * a column into a satin column. The end points of the path's drawn subpaths go to
 * zigzag_line_to_satin with the chosen smoothing, pattern and rung options. The resulting rails
 * and rungs replace the path's data, and the path is marked as a satin column. A path that does
 * not give exactly two rails is reported on the error stream and left unchanged.
 */
#include "extensions/zigzag_line_to_satin.hpp"

#include <iostream>
#include <set>

#include "host/drawn_subpaths.hpp"
#include "i18n.hpp"
#include "stitches/zigzag_to_satin.hpp"
#include "svg/document.hpp"
#include "utils/string_utils.hpp"
#include "utils/svg_number.hpp"

namespace velunda {

namespace {

std::string text(const Point& p) { return svg_number_text(p.x) + " " + svg_number_text(p.y); }

// Each rail becomes "M start" and then one "C c1 c2 to" per curve, and each rung becomes "M a L
// b". Every piece ends in a blank, and the last blank is dropped.
std::string satin_path_data(const ZigzagSatin& satin) {
  std::string d;
  for (const CubicRail& rail : satin.rails) {
    d += "M " + text(rail.start);
    for (const auto& [c1, c2, to] : rail.curves) d += " C " + text(c1) + " " + text(c2) + " " + text(to);
    d += " ";
  }
  for (const auto& [a, b] : satin.rungs) d += "M " + text(a) + " L " + text(b) + " ";
  if (!d.empty()) d.pop_back();
  return d;
}

}  // namespace

ZigzagLineToSatin::ZigzagLineToSatin() {
  arg_parser.add_boolean("smoothing", true)
      .label("Smoothing")
      .description("Turn the rails into smooth curves through the turning points.");
  arg_parser.add_string("pattern", "square")
      .label("Pattern")
      .choices({{"square", "Square"}, {"sawtooth", "Sawtooth"}, {"zigzag", "Zigzag"}})
      .open_choices()
      .description("How the zig-zag was drawn: which turning points belong to which rail.");
  arg_parser.add_boolean("rungs", true).label("Add rungs").description("Write rungs from the zig-zag's legs.");
  arg_parser.add_boolean("reduce-rungs", false)
      .label("Reduce number of rungs")
      .description("Keep only every second rung.");
  arg_parser.ignore("zigzag_to_satin");
  arg_parser.ignore("options");
  arg_parser.ignore("info");
}

void ZigzagLineToSatin::effect() {
  std::vector<host::Element> nodes;
  // A path reached through several selected ancestors, or selected itself as well, is converted
  // only once.
  std::set<host::Element::Node> seen;
  for (host::Element selected : document->selection().elements()) {
    for (host::Element node : selected.descendants(true)) {
      if (node.is(host::Tag::Path) && seen.insert(node.node()).second) nodes.push_back(node);
    }
  }
  if (nodes.empty()) {
    std::cerr << _("Please select at least one stroke to convert to a satin column.") << "\n";
    return;
  }
  ZigzagSatinOptions satin_options;
  satin_options.smoothing = options.boolean("smoothing");
  satin_options.pattern = options.string("pattern");
  satin_options.rungs = options.boolean("rungs");
  satin_options.reduce_rungs = options.boolean("reduce-rungs");
  for (host::Element node : nodes) {
    std::vector<Point> points;
    for (const auto& p : host::drawn_subpaths(host::Path::parse_lenient(node.get("d", ""))).end_points()) points.emplace_back(p.x, p.y);
    ZigzagSatin satin = zigzag_line_to_satin(points, satin_options);
    // Anything other than exactly two rails cannot form a satin column.
    if (satin.rails.size() != 2) {
      std::cerr << format_text(_("%s: this path has too few turning points for a satin column; it was left as it is."),
                               {node.get_id()})
                << "\n";
      continue;
    }
    node.set("d", satin_path_data(satin));
    node.set("velunda:satin_column", "true");
  }
}

}  // namespace velunda
