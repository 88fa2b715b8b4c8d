/*
 * Replaces the selected fill shapes with stroked centre-line paths in the fill's colour. effect
 * sorts the elements into fills and strokes, turning each stroke subpath of two or more points
 * into a cut line. It then calls convert_to_centerline for each fill, reporting fills that give no
 * line or that raise a GEOS error, and going on with the rest. convert_to_centerline cuts the
 * fill's polygons by each line in turn, computes centre lines for the pieces that are large
 * enough, optionally rejoins them across the cuts, and inserts the paths where the fill stood. Cut
 * strokes are removed once any fill converts, unless keep_original is set.
 */
#include "extensions/fill_to_stroke.hpp"

#include <iostream>

#include "elements/discovery.hpp"
#include "elements/fill_stitch.hpp"
#include "elements/stroke.hpp"
#include "geos/errors.hpp"
#include "i18n.hpp"
#include "stitches/centerline.hpp"
#include "svg/document.hpp"
#include "svg/path_data.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "utils/geometry.hpp"
#include "utils/string_utils.hpp"
#include "utils/units.hpp"

namespace velunda {

FillToStroke::FillToStroke() {
  arg_parser.ignore("info");
  arg_parser.add_decimal("threshold_mm", 10.0).short_name('t')
      .label("Remove lines shorter than")
      .unit("mm")
      .range(0, 100)
      .precision(2)
      .description("Side branches and split ends up to this length are removed as noise.");
  arg_parser.add_boolean("keep_original", false).short_name('o')
      .label("Keep original")
      .description("Leave the fill shapes in the document next to the new lines.");
  arg_parser.add_decimal("line_width_mm", 1.0).short_name('w')
      .label("Line width")
      .unit("mm")
      .range(0.01, 20)
      .precision(2)
      .description("Stroke width of the new paths.");
  arg_parser.add_boolean("close_gaps", false).short_name('g')
      .label("Close gaps")
      .description("Join the lines again across the cuts made by selected stroke paths.");
}

void FillToStroke::effect() {
  // Without a selection, elements keeps whatever it already holds.
  if (!document->selection().empty()) elements = nodes_to_elements(get_nodes());
  std::vector<const FillStitch*> fills;
  std::vector<geos::Geometry> cut_lines;
  std::vector<host::Element> cut_nodes;
  for (const auto& element : elements) {
    if (const auto* fill = dynamic_cast<const FillStitch*>(element.get())) {
      fills.push_back(fill);
    } else if (const auto* stroke = dynamic_cast<const Stroke*>(element.get())) {
      for (const auto& path : stroke->paths()) {
        // A subpath of fewer than two points cannot form a cut line, yet its stroke node is still
        // recorded for removal.
        if (path.size() >= 2) cut_lines.push_back(geos::Geometry::line_string(point_list_to_coordinate_list(path)));
      }
      cut_nodes.push_back(stroke->node);
    }
  }
  if (fills.empty()) {
    std::cerr << _("Please select one or more fill objects to render the centerline.") << "\n";
    return;
  }

  bool converted = false;
  for (const FillStitch* fill : fills) {
    std::string name = fill->display_name();
    try {
      // A GeosError only affects this fill: it is reported, the fill stays unchanged, and the loop
      // continues.
      if (convert_to_centerline(*fill, cut_lines)) {
        converted = true;
      } else {
        std::cerr << format_text(_("%s: this shape gives no centre line and was left unchanged."), {name}) << "\n";
      }
    } catch (const geos::GeosError& error) {
      std::cerr << format_text(_("%s: the centre line could not be computed; the shape was left unchanged (%s)."),
                               {name, error.what()})
                << "\n";
    }
  }
  // Cut strokes are removed only when at least one fill converted and keep_original is off.
  if (converted && !options.boolean("keep_original")) {
    for (host::Element node : cut_nodes) {
      if (node.parent()) node.remove();
    }
  }
}

bool FillToStroke::convert_to_centerline(const FillStitch& fill, const std::vector<geos::Geometry>& cut_lines) {
  // The millimetre options are turned into pixels; for example, a 10 mm threshold becomes 10 times
  // PIXELS_PER_MM.
  const double threshold = options.decimal("threshold_mm") * PIXELS_PER_MM;
  const double line_width = options.decimal("line_width_mm") * PIXELS_PER_MM;
  const bool keep_original = options.boolean("keep_original");

  std::vector<geos::Geometry> polygons;
  for (const geos::GeometryView& polygon : fill.shape().members()) {
    if (polygon.type() == geos::GeometryType::Polygon && !polygon.is_empty()) polygons.push_back(polygon.clone());
  }
  // Each cut line splits every current piece, so pieces from earlier cuts can be cut again by
  // later lines. With no cut lines, the polygons stay whole.
  for (const geos::Geometry& cut_line : cut_lines) {
    std::vector<geos::Geometry> pieces;
    for (const geos::Geometry& polygon : polygons) {
      for (geos::Geometry& piece : split_polygons_by_line(polygon, cut_line)) pieces.push_back(std::move(piece));
    }
    polygons = std::move(pieces);
  }
  std::vector<std::vector<Point>> lines;
  for (const geos::Geometry& polygon : polygons) {
    // Pieces below CENTERLINE_MIN_AREA give no line, and lines of fewer than two points are
    // dropped.
    if (polygon.area() < CENTERLINE_MIN_AREA) continue;
    for (auto& line : polygon_centerline(polygon, threshold)) {
      if (line.size() >= 2) lines.push_back(std::move(line));
    }
  }
  // Gap closing sees all of this fill's lines at once, together with the same cut lines.
  if (options.boolean("close_gaps")) lines = close_centerline_gaps(std::move(lines), cut_lines);
  if (lines.empty()) return false;

  host::Element node = fill.node;
  host::Element parent = node.parent();
  // The id, label and transform are read here because the fill node may be removed below.
  const std::string fill_id = node.get_id();
  const std::string label = node.label();
  const std::string style = "fill:none;stroke:" + fill.color().to_hex_str() +
                            ";stroke-width:" + shortest_number_text(line_width);
  const std::string transform = get_correction_transform(node);

  host::Element target = parent;
  std::size_t position = node.index() + 1;
  // With more than one line, a group is inserted just after the fill and the paths go into it.
  if (lines.size() > 1) {
    host::OwnedElement group = document->create_element(SVG_GROUP_TAG);
    group->set(INKSCAPE_LABEL, (label.empty() ? fill_id : label) + " " + _("center line"));
    group->set_id(generate_unique_id(node, "centerline_group_"));
    target = parent.insert(position, std::move(group));
    ++position;
  }
  // A single line that replaces the fill takes over the fill's id and label.
  const bool keep_identity = lines.size() == 1 && !keep_original;
  if (!keep_original) {
    // Removing the fill shifts the later siblings down by one. For a fill at index 3, position
    // goes from 4 to 3, so a lone path takes the fill's old place.
    --position;
    node.remove();
  }
  // Paths inside a new group start at index 0, whatever position the group itself took.
  if (target != parent) position = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    host::OwnedElement path = document->create_element(SVG_PATH_TAG);
    if (keep_identity) {
      path->set_id(fill_id);
      if (!label.empty()) path->set_label(label);
    } else {
      // Other paths get fresh ids with the fill id plus "_" as prefix, and labels numbered from 0
      // in line order.
      path->set_id(generate_unique_id(parent, fill_id + "_"));
      if (!label.empty()) path->set_label(label + "_" + std::to_string(i));
    }
    // Each line is written as its own open path.
    path->set("d", polylines_to_path_data({lines[i]}, false));
    path->set("style", style);
    path->set("transform", transform);
    target.insert(position++, std::move(path));
  }
  return true;
}

}  // namespace velunda
