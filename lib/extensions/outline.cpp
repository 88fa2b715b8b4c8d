#include "extensions/outline.hpp"

#include <algorithm>
#include <iostream>

#include "geos/errors.hpp"
#include "host/errors.hpp"
#include "i18n.hpp"
#include "svg/path_data.hpp"

namespace velunda {

namespace {

constexpr double DEFAULT_BUFFER_MM = 0.5;
constexpr double DEFAULT_INSET_MM = 0.4;
constexpr double DEFAULT_THRESHOLD_MM2 = 2.5;
// The written outline keeps to the smoothed one within this: far below what
// a stitch can show, and a few points per millimetre of outline at most.
constexpr double SIMPLIFY_MM = 0.1;

std::string name_of(host::Element node) {
  std::string label = node.label();
  return label.empty() ? node.get("id", "") : label;
}

}  // namespace

Outline::Outline() {
  arg_parser.add_boolean("keep-original", false).short_name('k')
      .label("Keep original")
      .description("Write the outline to a copy and leave the selected paths as they are.");
  // The zig-zag of a satin leaves notches up to about a millimetre wide
  // between its stitches, fill rows lie less than that apart: thickened by
  // half a millimetre each, the stitches merge into the area they cover,
  // and the inset takes most of that back again.
  arg_parser.add_decimal("buffer", DEFAULT_BUFFER_MM).short_name('b')
      .label("Buffer")
      .unit("mm")
      .range(0.001, 10)
      .precision(3)
      .description("How much each stitch line is thickened before the outline is taken.");
  arg_parser.add_decimal("smoothness", 0.3).short_name('s')
      .label("Smoothness")
      .unit("mm")
      .range(0, 10)
      .precision(2)
      .description("How far the smoothed outline may move away from the exact one.");
  arg_parser.add_decimal("threshold", DEFAULT_THRESHOLD_MM2).short_name('t')
      .label("Remove rings smaller than")
      .unit("mm²")
      .range(0, 10000)
      .precision(2)
      .description("Rings enclosing a smaller area are dropped.");
  arg_parser.add_decimal("inset", DEFAULT_INSET_MM).short_name('i')
      .label("Inset")
      .unit("mm")
      .range(0, 10)
      .precision(3)
      .description("How far the outline is pulled inwards.");
}

void Outline::effect() {
  if (document->selection().empty()) {
    std::cerr << _("Please select one or more shapes to convert to their outline.") << "\n";
    return;
  }
  PatternOutlineSettings settings;
  // The outline is computed in the document's user units (the element's
  // composed transform), so millimetres convert with the document's scale.
  const double mm = document->to_user_units("1mm");
  settings.threshold = options.decimal("threshold") * mm * mm;
  settings.simplify = SIMPLIFY_MM * mm;
  settings.buffer = std::max(options.decimal("buffer") * mm, 0.001);
  settings.smoothness = options.decimal("smoothness") * mm;
  settings.inset = options.decimal("inset") * mm;
  for (host::Element node : document->selection().elements()) element_to_outline(node, settings);
}

void Outline::element_to_outline(host::Element node, const PatternOutlineSettings& settings) {
  if (node.is(host::Tag::Group)) {
    for (host::Element child : node.descendants()) {
      if (child.is(host::Tag::Path)) path_to_outline(child, name_of(child), settings);
    }
    return;
  }
  if (!node.is(host::Tag::Path)) {
    std::cerr << format_text(_("%s is not a path element. This extension is designed to generate an outline of an "
                               "embroidery pattern."),
                             {name_of(node)})
              << "\n";
    return;
  }
  path_to_outline(node, name_of(node), settings);
}

void Outline::path_to_outline(host::Element node, const std::string& name, const PatternOutlineSettings& settings) {
  const host::Transform transform = node.composed_transform();
  std::vector<std::vector<Point>> rings;
  try {
    const host::Transform inverse = transform.inverse();
    // All subpaths together: an imported design starts a new subpath at
    // every jump, and the rows of one fill must still give one area.
    std::vector<std::vector<Point>> lines;
    for (const host::Path& subpath : node.path().transformed(transform).subpaths()) {
      std::vector<Point>& line = lines.emplace_back();
      for (const host::Vector2d& p : subpath.end_points()) line.emplace_back(p.x, p.y);
    }
    for (auto& ring : stitch_lines_outline(lines, settings)) {
      for (Point& p : ring) {
        host::Vector2d back = inverse.apply(p.x, p.y);
        p = Point(back.x, back.y);
      }
      rings.push_back(std::move(ring));
    }
  } catch (const geos::GeosError&) {
    rings.clear();  // reported below like any other shape that gives no outline
  } catch (const host::ValueError&) {
    rings.clear();  // a collapsed transform cannot be mapped back
  }
  if (rings.empty()) {
    std::cerr << format_text(_("Could not generate path from element %s with the given settings."), {name}) << "\n";
    return;
  }
  host::Element target = options.boolean("keep-original") ? node.duplicate() : node;
  target.set("d", polylines_to_path_data(rings, false));
}

}  // namespace velunda
