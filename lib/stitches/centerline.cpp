/*
 * Finds the centre lines of a polygon by resampling its rings evenly, taking the Voronoi diagram
 * of the resampled polygon, keeping only the diagram edges the polygon covers and merging them
 * into lines. The lines then go through two clean-up passes in a fixed order: forked blunt ends
 * are joined first, then short spurs are pruned, then the result is merged again and simplified.
 * Lines meet only where their end coordinates compare exactly equal, which is what dead_ends
 * counts. The file also splits polygons along cut lines and pulls centre-line ends that lie near a
 * cut onto the neighbouring lines.
 */
#include "stitches/centerline.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "geos/prepared.hpp"
#include "stitches/running_stitch.hpp"
#include "utils/geometry.hpp"

namespace velunda {

namespace {

using Line = std::vector<geos::Coord>;
using Key = std::pair<double, double>;

// The tolerance passed to even_running_stitch scales with the resample length. For example, a
// length of 3 gives a tolerance of 0.1 * 3 / 1.0 = 0.3.
constexpr double RESAMPLE_LENGTH = 1.0;
constexpr double RESAMPLE_TOLERANCE = 0.1;
// The Voronoi diagram of a huge outline resampled every unit would take
// minutes; beyond this many sites the outline is resampled more coarsely,
// which keeps the centre line's shape at that size.
constexpr double MAX_SITES = 10000;
constexpr double SIMPLIFY_TOLERANCE = 0.1;

// Ends are matched by exact coordinate equality, so two ends that differ by any rounding count as
// separate points.
Key key(const geos::Coord& c) { return {c.x, c.y}; }

double line_length(const Line& line) {
  double length = 0.0;
  // Sums the segment lengths. The result is 0 for a line with fewer than two points.
  for (std::size_t i = 1; i < line.size(); ++i) length += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  return length;
}

// Returns a closed ring of at least 4 coordinates, or nothing when the stitched outline is too
// short to bound an area.
std::optional<Line> resampled_ring(const geos::GeometryView& ring, double length) {
  std::vector<Point> points =
      even_running_stitch(line_string_to_point_list(ring), length, RESAMPLE_TOLERANCE * length / RESAMPLE_LENGTH);
  if (points.size() < 3) return std::nullopt;
  Line coords = point_list_to_coordinate_list(points);
  // A polygon ring must be closed, so the first point is repeated when the stitched list does not
  // already end on it.
  if (coords.front() != coords.back()) coords.push_back(coords.front());
  if (coords.size() < 4) return std::nullopt;
  return coords;
}

// Wrapping the result as a multi-line-string lets a single LineString and a multi result be read
// the same way. Empty members are skipped.
std::vector<Line> lines_of(const geos::GeometryView& geometry) {
  std::vector<Line> lines;
  geos::Geometry multi = ensure_multi_line_string(geometry);
  for (const geos::GeometryView& member : multi.members()) {
    if (!member.is_empty()) lines.push_back(member.coords());
  }
  return lines;
}

std::vector<Line> merged(const std::vector<Line>& lines) {
  if (lines.empty()) return {};
  // line_merge joins lines that meet at points where only two of them end. Empty input returns
  // early, before any geometry is built.
  return lines_of(geos::Geometry::multi_line_string(lines).line_merge());
}

// Lines with an end that no other line shares, by index.
std::vector<std::size_t> dead_ends(const std::vector<Line>& lines) {
  // A closed line adds two to the count at its single end point.
  std::map<Key, int> ends;
  for (const Line& line : lines) {
    ++ends[key(line.front())];
    ++ends[key(line.back())];
  }
  std::vector<std::size_t> result;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    // A closed line meets itself at its one end point.
    if (line.front() == line.back()) continue;
    // A count of 1 means that no other line ends there. For example, a spur leaving a three-way
    // junction has count 3 at the junction and 1 at its tip. The indices come out ascending, which
    // the binary_search in polygon_centerline depends on.
    if (ends[key(line.front())] == 1 || ends[key(line.back())] == 1) result.push_back(i);
  }
  return result;
}

// Two short dead ends forking from one point are the two corners of a
// blunt end: one line from the middle of the end to the fork replaces them.
std::vector<Line> repair_split_ends(std::vector<Line> lines, const geos::PreparedGeometry& polygon, double threshold) {
  const std::vector<std::size_t> dead = dead_ends(lines);
  std::vector<bool> removed(lines.size(), false);
  std::vector<Line> added;
  for (std::size_t a = 0; a < dead.size(); ++a) {
    const Line& first = lines[dead[a]];
    if (line_length(first) > threshold) continue;
    for (std::size_t b = a + 1; b < dead.size(); ++b) {
      const Line& second = lines[dead[b]];
      if (line_length(second) > threshold) continue;
      std::optional<geos::Coord> shared, first_other, second_other;
      // All four pairings of ends are tried, and only the first pair that coincides is used as the
      // fork.
      for (bool first_front : {true, false}) {
        for (bool second_front : {true, false}) {
          const geos::Coord& p = first_front ? first.front() : first.back();
          const geos::Coord& q = second_front ? second.front() : second.back();
          if (!shared && p == q) {
            shared = p;
            first_other = first_front ? first.back() : first.front();
            second_other = second_front ? second.back() : second.front();
          }
        }
      }
      if (!shared) continue;
      // The chord between the two free ends must lie inside the polygon; if it does not, the pair
      // is left alone.
      if (!polygon.covers(geos::Geometry::line_string({*first_other, *second_other}))) continue;
      // For example, free ends (0,0) and (2,0) with the fork at (1,3) are replaced by the line
      // (1,0) to (1,3).
      geos::Coord middle{(first_other->x + second_other->x) / 2.0, (first_other->y + second_other->y) / 2.0};
      added.push_back({middle, *shared});
      removed[dead[a]] = true;
      removed[dead[b]] = true;
    }
  }
  std::vector<Line> result;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!removed[i]) result.push_back(std::move(lines[i]));
  }
  for (Line& line : added) result.push_back(std::move(line));
  // Merging lets the new line join the line that continues on from the fork.
  return merged(result);
}

std::vector<std::vector<Point>> to_point_lists(const std::vector<Line>& lines) {
  std::vector<std::vector<Point>> result;
  for (const Line& line : lines) result.push_back(coordinate_list_to_point_list(line));
  return result;
}

}  // namespace

std::vector<geos::Geometry> split_polygons_by_line(const geos::GeometryView& shape, const geos::GeometryView& line) {
  std::vector<geos::Geometry> pieces;
  for (const geos::GeometryView& polygon : shape.members()) {
    if (polygon.type() != geos::GeometryType::Polygon || polygon.is_empty()) continue;
    // A polygon that the line does not touch is copied unchanged.
    if (!polygon.crosses(line) && !polygon.intersects(line)) {
      pieces.push_back(polygon.clone());
      continue;
    }
    // Uniting the boundary with the line nodes them at their crossings, and polygonize returns
    // every face enclosed by the result, including faces that fill holes.
    geos::Geometry faces = polygon.boundary().union_with(line).polygonize();
    geos::PreparedGeometry inside(polygon);
    std::size_t before = pieces.size();
    for (geos::Geometry& face : faces.geometries()) {
      if (face.type() == geos::GeometryType::Polygon && !face.is_empty() &&
          inside.contains(face.representative_point())) {
        pieces.push_back(std::move(face));
      }
    }
    // When no face qualifies, the polygon is kept whole so that its area is not lost.
    if (pieces.size() == before) pieces.push_back(polygon.clone());
  }
  return pieces;
}

std::vector<std::vector<Point>> polygon_centerline(const geos::GeometryView& polygon, double threshold) {
  if (polygon.type() != geos::GeometryType::Polygon || polygon.is_empty() || polygon.area() < CENTERLINE_MIN_AREA) {
    return {};
  }
  const double perimeter = polygon.boundary().length();
  if (!std::isfinite(perimeter)) return {};
  // For example, a perimeter of 500 gives a step of 1 and about 500 sites, while a perimeter of
  // 50000 gives a step of 5 and about 10000 sites.
  const double length = std::max(RESAMPLE_LENGTH, perimeter / MAX_SITES);
  std::optional<Line> shell = resampled_ring(polygon.exterior(), length);
  if (!shell) return {};
  std::vector<Line> holes;
  for (const geos::GeometryView& hole : polygon.interiors()) {
    // A hole whose ring is too short to resample is left out of the refined polygon.
    if (auto ring = resampled_ring(hole, length)) holes.push_back(std::move(*ring));
  }
  geos::Geometry refined = geos::Geometry::polygon(*shell, holes);
  geos::PreparedGeometry covering(refined);

  std::vector<Line> edges;
  // Only diagram edges that lie wholly inside the refined polygon are kept; edges that run out to
  // the outline are discarded.
  geos::Geometry diagram = refined.voronoi_diagram();
  for (const geos::GeometryView& edge : diagram.members()) {
    if (!edge.is_empty() && covering.covers(edge)) edges.push_back(edge.coords());
  }
  std::vector<Line> lines = merged(edges);
  if (lines.empty()) return {};

  // The repair runs before pruning. Otherwise both corners of a blunt end would be dead ends under
  // the threshold and would be pruned.
  lines = repair_split_ends(std::move(lines), covering, threshold);

  // Dead ends are found again on the repaired lines; the list is ascending, as binary_search
  // needs.
  std::vector<std::size_t> dead = dead_ends(lines);
  std::vector<Line> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool noise = std::binary_search(dead.begin(), dead.end(), i) && line_length(lines[i]) < threshold;
    if (!noise) kept.push_back(std::move(lines[i]));
  }
  // Removing spurs leaves points where only two lines meet, so the lines are merged again.
  lines = merged(kept);
  if (lines.empty()) return {};
  return to_point_lists(lines_of(geos::Geometry::multi_line_string(lines).simplify(SIMPLIFY_TOLERANCE)));
}

std::vector<std::vector<Point>> close_centerline_gaps(std::vector<std::vector<Point>> lines,
                                                      const std::vector<geos::Geometry>& cut_lines) {
  if (lines.size() < 2) return lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() < 2) continue;
    // The other lines are read from `lines` as it stands, so ends already moved for earlier
    // indices are what later lines snap to.
    std::vector<Line> other_lines;
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (j != i && lines[j].size() >= 2) other_lines.push_back(point_list_to_coordinate_list(lines[j]));
    }
    if (other_lines.empty()) continue;
    geos::Geometry others = geos::Geometry::multi_line_string(other_lines);
    for (const geos::Geometry& cut_line : cut_lines) {
      for (bool at_start : {true, false}) {
        std::vector<Point>& line = lines[i];
        Point end = at_start ? line.front() : line.back();
        Point next = at_start ? line[1] : line[line.size() - 2];
        geos::Geometry end_point = geos::Geometry::point(end.x, end.y);
        // An end more than 1 from this cut line is left where it is.
        if (cut_line.distance(end_point) > 1.0) continue;
        Point extended = end + (end - next).unit() * others.distance(end_point);
        auto [on_extension, on_others] = geos::Geometry::point(extended.x, extended.y).nearest_points(others);
        (void)on_extension;
        (at_start ? line.front() : line.back()) = Point(on_others.x, on_others.y);
      }
    }
  }
  return lines;
}

}  // namespace velunda
