// Guided fill (see guided_fill.hpp).
#include "stitches/guided_fill.hpp"

#include <algorithm>
#include <cmath>

#include "exceptions.hpp"
#include "geos/prepared.hpp"
#include "stitches/auto_fill.hpp"
#include "stitches/circular_fill.hpp"
#include "stitches/line_clipper.hpp"
#include "stitches/polyline.hpp"
#include "stitches/random_running_stitch.hpp"
#include "utils/geometry.hpp"
#include "utils/prng.hpp"

namespace velunda {

namespace {

// Builds a GEOS line string from the points in order, so that the GEOS tests and operations below
// can run on a plain point list.
geos::Geometry line_of(const std::vector<Point>& points) {
  return geos::Geometry::line_string(point_list_to_coordinate_list(points));
}

// A multi-line result fails this test even when it has only one member, so callers must merge or
// pick a member first.
bool is_single_line(const geos::GeometryView& g) {
  return !g.is_empty() && g.type() == geos::GeometryType::LineString;
}

// Joins the coordinates of every member in member order and keeps only the first and the last. For
// a multi-line, this runs from the start of its first member to the end of its last. An empty
// geometry gives no points.
std::vector<Point> straight_between_ends(const geos::GeometryView& line) {
  std::vector<geos::Coord> coords;
  if (line.type() == geos::GeometryType::LineString || line.type() == geos::GeometryType::LinearRing) {
    coords = line.coords();
  } else {
    geos::Geometry lines = ensure_multi_line_string(line);
    for (const auto& member : lines.members()) {
      auto more = member.coords();
      coords.insert(coords.end(), more.begin(), more.end());
    }
  }
  if (coords.empty()) return {};
  return {Point(coords.front().x, coords.front().y), Point(coords.back().x, coords.back().y)};
}

}  // namespace

// The union nodes the line at every self-crossing, splitting it into pieces. Each round drops the
// closed pieces, which are the loops, and merges the open rest. After at most four rounds, or once
// nothing open remains, a single line is returned as is. Otherwise, or on a GEOS error, the
// straight line between the ends is returned.
std::vector<Point> repair_non_simple_line(const geos::GeometryView& line) {
  try {
    geos::Geometry repaired = line.unary_union();
    for (int round = 0; round < 4 && !is_single_line(repaired); ++round) {
      std::vector<geos::Geometry> open;
      geos::Geometry lines = ensure_multi_line_string(repaired);
      for (const auto& member : lines.members()) {
        if (!member.is_closed()) open.push_back(member.clone());
      }
      if (open.empty()) break;
      repaired = geos::Geometry::multi_line_string(std::move(open)).line_merge().unary_union();
    }
    if (is_single_line(repaired)) return line_string_to_point_list(repaired);
  } catch (const geos::GeosError&) {
  }
  return straight_between_ends(line);
}

std::vector<Point> prepare_guide_line(const geos::GeometryView& line, const geos::GeometryView& polygon) {
  std::vector<Point> points;
  if (is_single_line(line) && line.is_simple()) {
    points = line_string_to_point_list(line);
  } else {
    points = repair_non_simple_line(line);
  }
  // For a closed line, this drops the repeated end point and the point before it. For example,
  // A,B,C,D,A becomes A,B,C.
  if (points.size() > 2 && points.front() == points.back()) points.resize(points.size() - 2);
  // One point or none cannot give a direction, so it is returned without extension.
  if (points.size() < 2) return points;
  const geos::Bounds b = polygon.bounds();
  const double diagonal = std::hypot(b.width(), b.height());
  // The extension follows the chord from the first to the last point, not the end segments.
  // Extending by the full bounding-box diagonal makes each shifted copy or offset of the line
  // reach across the whole polygon.
  const Point u = (points.back() - points.front()).unit();
  UnseededUniform jitter;
  // A small random nudge on both added ends keeps them off any exact alignment with the rest of
  // the line.
  Point before = points.front() - u * diagonal + Point(jitter() * 0.01, jitter() * 0.01);
  Point after = points.back() + u * diagonal + Point(jitter() * 0.01, jitter() * 0.01);
  points.insert(points.begin(), before);
  points.push_back(after);
  return points;
}

// An offset curve can come back as several lines, so the pieces are merged and only the longest
// survives. It is then simplified to a 0.01 tolerance and repaired if it still crosses itself.
std::vector<Point> clean_offset_line(const geos::GeometryView& offset) {
  geos::Geometry lines = ensure_multi_line_string(offset);
  if (lines.is_empty()) return {};
  geos::Geometry merged = ensure_multi_line_string(lines.line_merge());
  std::vector<Point> longest;
  double best = -1.0;
  for (const auto& member : merged.members()) {
    double len = member.length();
    if (len > best) {
      best = len;
      longest = line_string_to_point_list(member);
    }
  }
  longest = simplify_line(longest, 0.01);
  if (longest.size() < 2) return longest;
  geos::Geometry line = line_of(longest);
  if (!line.is_simple()) return repair_non_simple_line(line);
  return longest;
}

std::vector<Point> apply_stitches(const std::vector<Point>& line_points, double max_stitch_length, double staggers,
                                  double row_spacing, long long row_number, std::optional<double> threshold) {
  if (line_points.size() < 2) return line_points;
  // A stagger count of zero or a non-finite one falls back to 1, so every row starts at the same
  // phase.
  if (staggers == 0.0 || !std::isfinite(staggers)) staggers = 1.0;
  Polyline line(line_points);
  const double length = line.length();
  // The fractional part of row/staggers sets where the first stitch falls. With staggers 4 and row
  // 6, 6/4 = 1.5 gives phase 0.5, so the first stitch lies half a stitch length in. The pattern
  // repeats every four rows.
  double phase = static_cast<double>(row_number) / staggers;
  phase -= std::floor(phase);
  std::vector<double> along;
  if (max_stitch_length > 0.0 && std::isfinite(max_stitch_length)) {
    // The step never drops below length/1e6, which holds a row to about a million stitches however
    // small the stitch length.
    const double step = std::max(max_stitch_length, length / 1e6);
    for (double d = phase * max_stitch_length; d < length; d += step) along.push_back(d);
  }
  // A non-positive or non-finite stitch length leaves `along` empty, and so does a row shorter
  // than one stitch. Either case gives just the two end points.
  if (along.size() < 2) return {line_points.front(), line_points.back()};

  const double limit = threshold.value_or(row_spacing / 2.0);
  std::vector<Point> stitches;
  stitches.reserve(along.size());
  for (double d : along) stitches.push_back(line.interpolate(d));
  // Corners of the row that straight stitches would cut off.
  std::vector<Point> corners = simplify_line(line_points, limit);
  std::vector<std::pair<double, Point>> extra;
  for (const Point& corner : corners) {
    double best = INFINITY;
    for (std::size_t i = 1; i < stitches.size(); ++i) {
      best = std::min(best, point_segment_distance(corner, stitches[i - 1], stitches[i]));
      // Once any stitch segment comes within the limit, the corner is covered and the scan stops.
      if (best <= limit) break;
    }
    // The corner is placed by its distance along the row, so it can be sorted in among the regular
    // stitches.
    if (best > limit) extra.emplace_back(line.project(corner), corner);
  }
  if (extra.empty()) return stitches;
  std::vector<Point> merged;
  merged.reserve(stitches.size() + extra.size());
  std::sort(extra.begin(), extra.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t k = 0;
  for (std::size_t i = 0; i < stitches.size(); ++i) {
    while (k < extra.size() && extra[k].first < along[i]) merged.push_back(extra[k++].second);
    merged.push_back(stitches[i]);
  }
  while (k < extra.size()) merged.push_back(extra[k++].second);
  return merged;
}

std::vector<std::vector<Point>> intersect_region_with_grating_guideline(const geos::GeometryView& polygon,
                                                                        const std::vector<Point>& guide_line,
                                                                        const GuidedFillParams& params) {
  std::vector<std::vector<Point>> result;
  const double s = params.row_spacing;
  // A non-positive or NaN row spacing would give no distinct rows, so it yields nothing.
  if (guide_line.size() < 2 || polygon.is_empty() || !(s > 0.0)) return result;
  std::vector<Point> line = prepare_guide_line(line_of(guide_line), polygon);
  if (line.size() < 2) return result;
  const geos::Geometry guide = line_of(line);
  // Rows are shifted along the left normal of the guide's chord. Positive row numbers lie to its
  // left.
  const Point t = (line.back() - line.front()).unit().rotate_left();
  geos::PreparedGeometry prepared(polygon.clone());
  LineClipper clipper(polygon);

  long long start_row = 0;
  // When the guide misses the polygon, row 0 would fall outside it. Each direction would then stop
  // at once, so the start moves to the row nearest the centroid. For example, a centroid 2.3 away
  // with spacing 0.5 gives floor(4.6) = 4 rows, signed by the side the centroid is on.
  if (!prepared.intersects(guide)) {
    const Point centroid = from_geos_point(polygon.centroid());
    auto [on_line, unused] = guide.nearest_points(geos::Geometry::point(centroid.x, centroid.y));
    (void)unused;
    const Point nearest(on_line.x, on_line.y);
    double rows = std::floor(nearest.distance(centroid) / s);
    start_row = static_cast<long long>(rows) * ((centroid - nearest) * t < 0 ? -1 : 1);
  }

  // Rows beyond the polygon's reach on either side cannot meet it.
  const geos::Bounds b = polygon.bounds();
  // The +4 is a margin over the rows that can reach the polygon at all. It bounds each direction
  // even if a row never misses.
  const long long max_rows =
      static_cast<long long>(std::ceil((std::hypot(b.width(), b.height()) + guide.distance(polygon)) / s)) + 4;
  geos::BufferParams offset_params;
  offset_params.join = geos::JoinStyle::Round;

  // The upward pass starts at start_row and the downward pass at start_row - 1, so no row is made
  // twice.
  for (int direction : {1, -1}) {
    long long r = direction > 0 ? start_row : start_row - 1;
    for (long long count = 0; count <= max_rows; ++count, r += direction) {
      check_stop_flag();
      std::vector<Point> row;
      // The strategy is stored as an int, so it is compared against the enum's value.
      if (params.strategy == static_cast<int>(GuidedFillStrategy::ParallelOffset)) {
        double distance = static_cast<double>(r) * s;
        // A distance of exactly zero is never passed to the offset, so row 0 is offset by 0.0001.
        if (distance == 0.0) distance = 0.0001;
        try {
          row = clean_offset_line(guide.offset_curve(distance, offset_params));
        } catch (const geos::GeosError&) {
          row.clear();
        }
      } else {
        const Point shift = t * (static_cast<double>(r) * s);
        row.reserve(line.size());
        for (const Point& p : line) row.push_back(p + shift);
      }
      // The first row that cannot be built, stitched or clipped to anything inside ends that
      // direction. Rows beyond it are never tried.
      if (row.size() < 2) break;
      std::vector<Point> stitched;
      if (params.random) {
        stitched = random_running_stitch(row, params.max_stitch_length, params.running_stitch_tolerance,
                                         params.jitter, join_args(params.seed, r));
      } else {
        stitched = apply_stitches(row, params.max_stitch_length, params.staggers, s, r);
      }
      if (stitched.size() < 2) break;
      std::vector<std::vector<Point>> inside = clipper.clip(stitched);
      if (inside.empty()) break;
      for (auto& piece : inside) result.push_back(std::move(piece));
    }
  }
  return result;
}

std::vector<Stitch> guided_fill(const geos::GeometryView& shape, const std::vector<Point>& guide_line,
                                const GuidedFillParams& params) {
  geos::Geometry polygon = ensure_polygon(shape);
  if (polygon.is_empty()) return {};
  // The fallback is a plain auto fill whose angle comes from the guide's chord. It is used
  // whenever the guided rows give nothing to route.
  auto fallback_fill = [&]() {
    AutoFillParams auto_params;
    const Point direction =
        guide_line.size() >= 2 ? guide_line.back() - guide_line.front() : Point(std::cos(params.angle), 0);
    auto_params.angle = -std::atan2(direction.y, direction.x);
    auto_params.row_spacing = params.row_spacing;
    auto_params.max_stitch_length = params.max_stitch_length;
    auto_params.running_stitch_length = params.running_stitch_length;
    auto_params.running_stitch_tolerance = params.running_stitch_tolerance;
    auto_params.staggers = params.staggers;
    auto_params.skip_last = params.skip_last;
    auto_params.starting_point = params.starting_point;
    auto_params.ending_point = params.ending_point;
    auto_params.underpath = params.underpath;
    return auto_fill(polygon, auto_params);
  };

  std::vector<std::vector<Point>> segments = intersect_region_with_grating_guideline(polygon, guide_line, params);
  if (segments.empty()) return fallback_fill();
  FillPolygon fill_polygon(polygon);
  FillGraph fill_graph = build_fill_stitch_graph(fill_polygon, segments, params.starting_point, params.ending_point);
  // Segments can still give a graph without edges, and that also falls back.
  if (fill_graph.edge_count() == 0) return fallback_fill();
  graph_make_valid(fill_graph);
  FillGraph travel_graph = build_travel_graph(fill_graph, fill_polygon, params.angle, params.underpath);
  std::vector<PathEdge> path = find_stitch_path(fill_graph, travel_graph, params.starting_point,
                                                params.ending_point, params.underpath);
  return path_to_stitches(fill_polygon, path, travel_graph, fill_graph, params.running_stitch_length,
                          params.running_stitch_tolerance, params.skip_last, params.underpath, false);
}

}  // namespace velunda
