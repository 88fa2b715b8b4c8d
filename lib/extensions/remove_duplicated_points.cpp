#include "extensions/remove_duplicated_points.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <unordered_set>

#include "elements/discovery.hpp"
#include "i18n.hpp"
#include "svg/transforms.hpp"
#include "utils/svg_number.hpp"

namespace velunda {

RemoveDuplicatedPoints::RemoveDuplicatedPoints() {
  arg_parser.add_integer("num_points", 10)
      .label(_("Points to compare"))
      .range(1, 1000)
      .description(_("How many of the last kept points each point is compared with."));
  arg_parser.add_decimal("distance", 0.01)
      .label(_("Distance"))
      .range(0.0, 100.0)
      .description(_("Points this close to one of them (in user units) or closer are removed."));
  arg_parser.ignore("notebook");
}

std::vector<Point> RemoveDuplicatedPoints::thin_points(const std::vector<Point>& points, long long num_points,
                                                       double distance) {
  const std::size_t window = static_cast<std::size_t>(std::max<long long>(num_points, 1));
  std::vector<Point> kept;
  for (const Point& point : points) {
    bool keep = true;
    const std::size_t first = kept.size() > window ? kept.size() - window : 0;
    for (std::size_t i = first; i < kept.size(); ++i) {
      if (point.distance(kept[i]) <= distance) {
        keep = false;
        break;
      }
    }
    if (keep) kept.push_back(point);
  }
  return kept;
}

void RemoveDuplicatedPoints::effect() {
  if (!get_elements()) {
    skip_output();
    return;
  }
  if (document->selection().empty()) {
    std::cerr << _("Please select one or more strokes.") << "\n";
    skip_output();
    return;
  }
  const long long num_points = options.integer("num_points");
  const double distance = options.decimal("distance");

  std::vector<host::Element> nodes;
  std::unordered_set<host::Element> seen;
  for (const auto& element : elements) {
    if (seen.insert(element->node).second) nodes.push_back(element->node);
  }
  // The elements read their nodes; the nodes are rewritten (and shapes
  // replaced) below.
  elements.clear();

  for (host::Element node : nodes) {
    // Clones and other objects without an outline of their own have no
    // points to thin.
    if (!node.is_shape()) continue;
    if (!node.is(host::Tag::Path)) node = node.to_path_element();
    const host::Transform to_stitches = get_node_transform(node);
    const double det = to_stitches.a * to_stitches.d - to_stitches.b * to_stitches.c;
    if (det == 0.0 || !std::isfinite(det)) continue;  // a collapsed node has no way back
    const host::Transform to_node = to_stitches.inverse();
    const host::Path path = node.path();
    // Subpaths of the path and of its cubic form correspond one to one.
    std::vector<bool> closed;
    for (const host::Path& subpath : path.subpaths())
      closed.push_back(!subpath.empty() && subpath.commands().back().letter == 'Z');
    host::CubicSuperPath outline = path.transformed(to_stitches).to_superpath();
    host::Path written;
    const auto subpaths = EmbroideryElement::flatten(outline);
    for (std::size_t index = 0; index < subpaths.size(); ++index) {
      std::vector<Point> points = subpaths[index];
      const bool is_closed = index < closed.size() && closed[index];
      // A closed subpath ends on its start; that end is the closing segment,
      // not a duplicate to drop, and comes back as Z.
      if (is_closed && points.size() > 1 && points.back() == points.front()) points.pop_back();
      std::vector<Point> kept = thin_points(points, num_points, distance);
      // A subpath that shrinks to one point draws nothing.
      if (kept.size() < 2) continue;
      for (std::size_t i = 0; i < kept.size(); ++i) {
        host::Vector2d p = to_node.apply(kept[i].x, kept[i].y);
        if (i == 0) {
          written.move_to(p);
        } else {
          written.line_to(p);
        }
      }
      if (is_closed) written.close();
    }
    // A path that would vanish entirely is kept as it was.
    if (written.empty()) continue;
    node.set("d", written.to_string(SVG_NUMBER_DIGITS));
  }
}

}  // namespace velunda
