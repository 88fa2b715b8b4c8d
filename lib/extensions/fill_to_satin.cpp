/*
 * Turns the selected fill shapes into satin column paths, using the selected strokes as rungs.
 * effect sorts the elements into fills with an area above 0.1 and rung subpaths, and warns about
 * nodes that are both. For each polygon of each fill, it asks fill_polygon_to_satins for sets of
 * rails and rungs and inserts one path per set after the fill, inside a new group when a polygon
 * gives more than one set. Converted fills are removed unless keep_originals is set, and all rung
 * nodes are removed once any fill converts.
 */
#include "extensions/fill_to_satin.hpp"

#include <iostream>
#include <set>

#include "elements/discovery.hpp"
#include "elements/fill_stitch.hpp"
#include "elements/stroke.hpp"
#include "i18n.hpp"
#include "stitches/fill_to_satin.hpp"
#include "svg/document.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "svg/units.hpp"
#include "utils/string_utils.hpp"
#include "utils/svg_number.hpp"

namespace velunda {

namespace {

const char* SELECT_MESSAGE = "Please select a fill object and rungs.";

// Each rail, and then each rung, becomes its own subpath: the first point starts with M, the rest
// follow with L, and all are mapped through transform. For example, a rail (0,0),(1,0) under
// identity gives "M 0,0 L 1,0", and a following rung starts with " M ".
std::string path_data(const SatinLines& satin, const host::Transform& transform) {
  std::string d;
  auto add = [&](const std::vector<Point>& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      auto p = transform.apply(line[i].x, line[i].y);
      // The blank before M is left out only for the first point of the whole string.
      d += (i == 0 ? (d.empty() ? "M " : " M ") : " L ") + svg_number_text(p.x) + "," + svg_number_text(p.y);
    }
  };
  for (const auto& rail : satin.rails) add(rail);
  for (const auto& rung : satin.rungs) add(rung);
  return d;
}

}  // namespace

// "notebook" is accepted on the command line but not read.
FillToSatin::FillToSatin() {
  arg_parser.add_boolean("skip_end_section", false)
      .label("Skip end sections")
      .description("Leave out the sections around the tips that border only one rung.");
  arg_parser.add_decimal("pull_compensation_mm", 0.0)
      .label("Pull compensation")
      .unit("mm")
      .range(-10, 10)
      .precision(2)
      .description("The pull compensation of the new satin columns.");
  arg_parser.add_boolean("center", false).label("Center-walk underlay").description("Turn on the centre-walk underlay.");
  arg_parser.add_boolean("contour", false).label("Contour underlay").description("Turn on the contour underlay.");
  arg_parser.add_boolean("zigzag", false).label("Zig-zag underlay").description("Turn on the zig-zag underlay.");
  arg_parser.add_boolean("keep_originals", false)
      .label("Keep original fill")
      .description("Leave the fill shapes in the document; the rungs are removed in any case.");
  arg_parser.ignore("notebook");
}

void FillToSatin::effect() {
  if (document->selection().empty()) {
    std::cerr << _(SELECT_MESSAGE) << "\n";
    return;
  }
  // elements is rebuilt only from the selected nodes.
  elements = nodes_to_elements(get_nodes());
  std::vector<const FillStitch*> fills;
  std::vector<std::vector<Point>> rungs;
  std::vector<host::Element> rung_nodes, fill_nodes;
  for (const auto& element : elements) {
    if (const auto* fill = dynamic_cast<const FillStitch*>(element.get())) {
      // Fills whose area is 0.1 or less are neither converted nor removed.
      if (fill->shape().area() > 0.1) {
        fills.push_back(fill);
        fill_nodes.push_back(fill->node);
      }
    } else if (const auto* stroke = dynamic_cast<const Stroke*>(element.get())) {
      // Every subpath of a stroke counts as a separate rung, while the stroke's node is recorded
      // once for removal.
      for (const auto& path : stroke->paths()) rungs.push_back(path);
      rung_nodes.push_back(stroke->node);
    }
  }
  // A node that is both a fill and a rung is most likely a mistake.
  std::vector<host::Element> both;
  // This only produces a warning; the conversion still goes on afterwards.
  for (host::Element node : fill_nodes) {
    if (std::find(rung_nodes.begin(), rung_nodes.end(), node) != rung_nodes.end()) both.push_back(node);
  }
  if (!both.empty()) {
    std::string message = std::string(_("The selection contains elements with both, a fill and a stroke.")) + "\n\n" +
                          _("Rungs only have a stroke color and fill elements a fill color.") + "\n\n";
    for (std::size_t i = 0; i < both.size(); ++i) {
      // With more than 15 such nodes, the first 14 are listed and "- ..." stands for the rest;
      // with exactly 15, all of them are listed.
      if (both.size() > 15 && i == 14) {
        message += "- ...\n";
        break;
      }
      message += "- " + both[i].label() + " (" + both[i].get_id() + ")\n";
    }
    std::cerr << message;
  }
  if (fills.empty() || rungs.empty()) {
    std::cerr << _(SELECT_MESSAGE) << "\n";
    return;
  }

  const double pull = options.decimal("pull_compensation_mm");
  // The new stroke width is 1 divided by the viewbox transform's a scale; for example, a scale of
  // 2 gives a width of 0.5.
  const double px = 1.0 / get_viewbox_transform(document->root()).a;
  int number = 0;
  std::vector<host::Element> converted;
  for (const FillStitch* fill : fills) {
    host::Element node = fill->node;
    // The satin points are mapped through the node's correction transform before being written
    // into path data.
    const host::Transform transform = correction_transform(node);
    const std::string style = "stroke: " + fill->color().to_hex_str() + "; fill: none; stroke-width: " +
                              shortest_number_text(px) + ";";
    bool any = false;
    for (const geos::GeometryView& polygon : fill->shape().members()) {
      // Only polygon members become satins; members of other geometry types are skipped.
      if (polygon.type() != geos::GeometryType::Polygon) continue;
      std::vector<SatinLines> satins = fill_polygon_to_satins(polygon, rungs, options.boolean("skip_end_section"));
      if (satins.empty()) continue;
      any = true;
      // With a single satin, the path goes into the fill's parent just after the fill. With
      // several, they go from index 0 into a new group placed after the fill.
      host::Element target = node.parent();
      std::size_t position = node.index() + 1;
      if (satins.size() > 1) {
        host::OwnedElement group = document->create_element(SVG_GROUP_TAG);
        group->set_id(generate_unique_id(node, "satin_group_"));
        group->set_label(_("Satin Group"));
        target = node.add_next(std::move(group));
        position = 0;
      }
      for (const SatinLines& satin : satins) {
        host::OwnedElement path = document->create_element(SVG_PATH_TAG);
        path->set("d", path_data(satin, transform));
        path->set("style", style);
        path->set("velunda:satin_column", "true");
        if (options.boolean("center")) path->set("velunda:center_walk_underlay", "true");
        if (options.boolean("contour")) path->set("velunda:contour_underlay", "true");
        if (options.boolean("zigzag")) path->set("velunda:zigzag_underlay", "true");
        if (pull != 0) path->set("velunda:pull_compensation_mm", shortest_number_text(pull));
        // number runs across all fills and polygons, so the labels read "Satin 0", "Satin 1" and
        // so on through the whole run.
        path->set_label(_("Satin") + " " + std::to_string(number++));
        host::Element inserted = target.insert(position, std::move(path));
        inserted.set_id(generate_unique_id(inserted, "path"));
      }
    }
    // A fill for which no polygon gave satins stays in place, gets a warning, and is not counted
    // as converted.
    if (any) {
      converted.push_back(node);
    } else {
      std::cerr << format_text(_("%s: the rungs do not cut this shape into sections that pair up; it was left as it "
                                 "is."),
                               {fill->display_name()})
                << "\n";
    }
  }
  // If no fill converted, nothing is removed, not even the rungs.
  if (converted.empty()) return;
  if (!options.boolean("keep_originals")) {
    for (host::Element node : converted) {
      // The parent check skips nodes that are already detached, such as a node listed both as a
      // fill and as a rung.
      if (node.parent()) node.remove();
    }
  }
  for (host::Element node : rung_nodes) {
    if (node.parent()) node.remove();
  }
}

}  // namespace velunda
