#include "extensions/outline.hpp"

#include <algorithm>
#include <iostream>

#include "geos/errors.hpp"
#include "host/errors.hpp"
#include "i18n.hpp"
#include "svg/path_data.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

std::string name_of(host::Element node) {
  std::string label = node.label();
  return label.empty() ? node.get("id", "") : label;
}

}  // namespace

Outline::Outline() {
  arg_parser.add_boolean("keep-original", false).short_name('k')
      .label("Keep original")
      .description("Write the outline to a copy and leave the selected paths as they are.");
  arg_parser.add_decimal("buffer", 0.001).short_name('b')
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
  arg_parser.add_decimal("threshold", 10.0).short_name('t')
      .label("Remove rings smaller than")
      .unit("mm²")
      .range(0, 10000)
      .precision(2)
      .description("Rings enclosing a smaller area are dropped.");
  arg_parser.add_decimal("inset", 0.001).short_name('i')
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
  // An area: square millimetres to square user units.
  settings.threshold = options.decimal("threshold") * PIXELS_PER_MM * PIXELS_PER_MM;
  // The outline is computed in the document's user units (the element's
  // composed transform), so millimetres convert with the document's scale.
  const double mm = document->to_user_units("1mm");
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
    for (const host::Path& subpath : node.path().transformed(transform).subpaths()) {
      std::vector<Point> line;
      for (const host::Vector2d& p : subpath.end_points()) line.emplace_back(p.x, p.y);
      for (auto& ring : stitch_line_outline(line, settings)) {
        for (Point& p : ring) {
          host::Vector2d back = inverse.apply(p.x, p.y);
          p = Point(back.x, back.y);
        }
        rings.push_back(std::move(ring));
      }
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
