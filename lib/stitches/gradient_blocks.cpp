/*
 * Cuts a shape into colour blocks along a linear gradient from start to end. Each stop's offset
 * places a cut line across the gradient. The pieces of the remaining polygons on the start side of
 * that line become blocks, and the rest is carried to the next stop. Each piece cut off after the
 * first stop gets two blocks, the earlier and the later colour, stitched in opposite directions.
 */
#include "stitches/gradient_blocks.hpp"

#include <cmath>
#include <numbers>

#include "stitches/centerline.hpp"

namespace velunda {

std::vector<GradientBlock> gradient_blocks(const geos::GeometryView& shape, Point start, Point end,
                                           const std::vector<GradientStop>& stops, double unit_factor) {
  std::vector<GradientBlock> blocks;
  const Point direction = end - start;
  // No stops, a zero or non-finite direction, or an empty shape give no blocks.
  if (stops.empty() || !(direction.length() > 0) || shape.is_empty()) return blocks;
  if (!(unit_factor > 0) || !std::isfinite(unit_factor)) unit_factor = 1.0;

  const double gradient_angle = direction.angle();
  const double cut_angle = gradient_angle - std::numbers::pi / 2;
  double stitch_angle = -cut_angle;
  const geos::Bounds box = shape.bounds();
  const geos::Geometry bounding_box = geos::Geometry::box(box.minx, box.miny, box.maxx, box.maxy);

  std::vector<geos::Geometry> rest;
  for (const geos::GeometryView& polygon : shape.members()) {
    if (polygon.type() == geos::GeometryType::Polygon && !polygon.is_empty()) rest.push_back(polygon.clone());
  }
  const std::string* previous_color = nullptr;
  bool blended = false;
  bool missed = false;
  for (const GradientStop& stop : stops) {
    const Point cut_point = start + direction * stop.offset;
    const geos::Geometry cut_point_geometry = geos::Geometry::point(cut_point.x, cut_point.y);
    // The cut line's half length is the box's Hausdorff distance from the cut point divided by
    // unit_factor, plus 2.
    const double reach = bounding_box.hausdorff_distance(cut_point_geometry) / unit_factor + 2;
    const geos::Geometry cut_line =
        geos::Geometry::line_string({{cut_point.x - reach, cut_point.y}, {cut_point.x + reach, cut_point.y}})
            .rotate(cut_angle, {cut_point.x, cut_point.y});
    // Offset to the right of the cut line: towards the gradient's start.
    const geos::Geometry marker_line = cut_line.offset_curve(-1.0);

    std::vector<geos::Geometry> pieces;
    for (const geos::Geometry& polygon : rest) {
      for (geos::Geometry& piece : split_polygons_by_line(polygon, cut_line)) pieces.push_back(std::move(piece));
    }
    // missed is true when splitting produced no more pieces than there were polygons.
    missed = pieces.size() == rest.size();

    rest.clear();
    for (geos::Geometry& piece : pieces) {
      if (piece.is_valid() && piece.intersects(marker_line)) {
        // Pieces cut off at the first stop get that stop's colour alone, with blended false. Later
        // pieces get the previous colour at stitch_angle and this stop's colour turned by pi.
        if (previous_color != nullptr) blocks.push_back({piece.clone(), *previous_color, stitch_angle, blended});
        blocks.push_back({std::move(piece), stop.color, stitch_angle + std::numbers::pi, blended});
      } else {
        rest.push_back(std::move(piece));
      }
    }
    previous_color = &stop.color;
    blended = true;
  }
  if (!rest.empty()) {
    // When the last cut split nothing, the leftovers get the second-to-last and last colours in
    // opposite directions, like a blended piece. Otherwise they take the last colour alone, not
    // blended.
    if (missed && stops.size() >= 2) {
      for (const geos::Geometry& piece : rest) {
        blocks.push_back({piece.clone(), stops[stops.size() - 2].color, stitch_angle, blended});
      }
      stitch_angle += std::numbers::pi;
    } else {
      blended = false;
    }
    for (geos::Geometry& piece : rest) blocks.push_back({std::move(piece), stops.back().color, stitch_angle, blended});
  }
  return blocks;
}

}  // namespace velunda
