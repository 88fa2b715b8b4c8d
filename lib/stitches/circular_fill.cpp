// Circular fill (see circular_fill.hpp).
#include "stitches/circular_fill.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "exceptions.hpp"
#include "stitches/bean_stitch.hpp"
#include "stitches/contour_fill.hpp"
#include "stitches/line_clipper.hpp"
#include "stitches/polyline.hpp"
#include "stitches/running_stitch.hpp"
#include "utils/geometry.hpp"
#include "utils/prng.hpp"

namespace velunda {

namespace {

// No more circles than this, whatever the spacing asks for.
constexpr std::size_t MAX_CIRCLES = 20000;

// A circle as GEOS buffers a point: 16 segments per quarter, starting on
// the +x side.
std::vector<Point> circle(const Point& centre, double radius) {
  // The angle decreases, so the 64 points run clockwise in the x-right, y-up sense. The first
  // point is repeated at the end, giving 65 points.
  constexpr int n = 64;
  std::vector<Point> ring;
  ring.reserve(n + 1);
  for (int i = 0; i < n; ++i) {
    double a = -2.0 * std::numbers::pi * i / n;
    ring.push_back(centre + Point(std::cos(a), std::sin(a)) * radius);
  }
  ring.push_back(ring.front());
  return ring;
}

std::vector<Stitch> to_stitches(const std::vector<Point>& points) {
  std::vector<Stitch> out;
  out.reserve(points.size());
  for (const Point& p : points) out.emplace_back(p);
  return out;
}

// The outline between two distances, backwards when a > b.
std::vector<Point> outline_between(const Polyline& outline, double a, double b) {
  // For example, a = 10 and b = 4 returns the outline from 4 to 10, reversed so that it runs from
  // 10 to 4.
  if (a <= b) return outline.substring(a, b);
  std::vector<Point> part = outline.substring(b, a);
  std::reverse(part.begin(), part.end());
  return part;
}

}  // namespace

std::vector<Stitch> apply_bean_stitch_and_repeats(std::vector<Stitch> stitches,
                                                  const std::vector<long long>& bean_stitch_repeats,
                                                  long long repeats) {
  // An all-zero repeats list skips bean stitch. Any other list is clamped entry by entry to the
  // range 0 to 100, and stitches tagged as travel are excluded from it.
  if (!is_all_zeroes(bean_stitch_repeats)) {
    std::vector<int> pattern;
    for (long long r : bean_stitch_repeats) pattern.push_back(static_cast<int>(std::clamp(r, 0LL, 100LL)));
    stitches = bean_stitch(stitches, pattern, {std::string(AUTO_FILL_TRAVEL_TAG)});
  }
  // Repeats are clamped to the range 1 to 100, so 0 or a negative count sews a single pass.
  repeats = std::clamp(repeats, 1LL, 100LL);
  if (repeats == 1 || stitches.empty()) return stitches;
  std::vector<Stitch> out;
  out.reserve(stitches.size() * static_cast<std::size_t>(repeats));
  for (long long pass = 0; pass < repeats; ++pass) {
    // Every pass after the first drops its first stitch, which is the same as the previous pass's
    // last stitch. For example, stitches A B C with repeats 3 give A B C, then B A, then B C.
    if (pass % 2 == 0) {
      out.insert(out.end(), stitches.begin() + (pass == 0 ? 0 : 1), stitches.end());
    } else {
      out.insert(out.end(), stitches.rbegin() + 1, stitches.rend());
    }
  }
  return out;
}

std::vector<Stitch> path_to_stitches(const FillPolygon& polygon, const std::vector<PathEdge>& path_in,
                                     FillGraph& travel_graph, const FillGraph& fill_graph,
                                     double running_stitch_length, double running_stitch_tolerance, bool skip_last,
                                     bool underpath, bool tag_start) {
  std::vector<Stitch> stitches;
  if (path_in.empty()) return stitches;
  std::vector<PathEdge> path = collapse_sequential_outline_edges(path_in, fill_graph);
  if (path.empty()) return stitches;
  // When the path begins with a segment, the segment's geometry supplies the first point. When it
  // begins with travel, the start node is emitted first.
  if (!path.front().is_segment()) {
    StitchTags tags;
    if (tag_start) tags = StitchTags{AUTO_FILL_TRAVEL_TAG};
    stitches.emplace_back(path.front().a, StitchOptions{.tags = tags});
  }
  for (const PathEdge& edge : path) {
    check_stop_flag();
    if (edge.is_segment()) {
      // An edge keyed "segment" is preferred, then any edge between the two nodes. With neither,
      // the straight pair of nodes is used.
      const FillEdgeData* data = fill_graph.find_edge(edge.a, edge.b, "segment");
      if (data == nullptr) data = fill_graph.find_edge(edge.a, edge.b);
      std::vector<Point> geometry = data != nullptr && !data->geometry.empty() ? data->geometry
                                                                               : std::vector<Point>{edge.a, edge.b};
      // Geometry stored in the other direction is reversed so that it starts at the node the path
      // arrives from.
      if (geometry.front() != edge.a && geometry.back() == edge.a) std::reverse(geometry.begin(), geometry.end());
      std::size_t count = geometry.size();
      if (skip_last && count > 1) --count;
      for (std::size_t i = 0; i < count; ++i) stitches.emplace_back(geometry[i]);
      // The removal changes travel_graph for the travel steps that follow later in this loop, so
      // the order of the path matters.
      if (data != nullptr) travel_graph.remove_edges_from(data->underpath_edges);
    } else {
      std::vector<Stitch> more =
          travel(polygon, travel_graph, edge, running_stitch_length, running_stitch_tolerance, skip_last, underpath);
      stitches.insert(stitches.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
  }
  return stitches;
}

std::vector<Stitch> circular_fill(const geos::GeometryView& shape, const CircularFillParams& params) {
  geos::Geometry polygon = ensure_polygon(shape);
  if (polygon.is_empty()) return {};
  const double s = params.row_spacing;
  if (!(s > 0.0) || !std::isfinite(s)) throw std::invalid_argument("the row spacing must be a positive number");
  const Point& target = params.target;
  // The Hausdorff distance to a point is the farthest any part of the polygon lies from the
  // target, so circles out to this radius reach all of it.
  const double d = polygon.hausdorff_distance(geos::Geometry::point(target.x, target.y));

  // When the spacing exceeds that reach, a single circle of radius s is sewn without clipping or
  // routing.
  if (s > d) {
    std::vector<Point> ring = circle(target, s);
    return apply_bean_stitch_and_repeats(
        to_stitches(even_running_stitch(ring, params.running_stitch_length, params.running_stitch_tolerance)),
        params.bean_stitch_repeats, params.repeats);
  }

  const bool growing = params.end_row_spacing.has_value() && *params.end_row_spacing > 0.0;
  const double e = growing ? *params.end_row_spacing : s;
  std::vector<std::vector<Point>> circles{circle(target, 0.1)};
  const double limit = d + 2.0 * e;
  for (double r = s; r < limit && circles.size() < MAX_CIRCLES;) {
    circles.push_back(circle(target, r));
    // The spacing grows linearly from s at the target to e at radius d. For example, with s = 1, e
    // = 3 and d = 10, the step at r = 5 is 1 + 2 * 0.5 = 2.
    const double step = growing ? s + (e - s) * (r / d) : s;
    if (!(step > 0.0)) break;  // a shrinking spacing that would never reach the limit
    r += step;
  }
  // After the reversal the outermost circle comes first, and the spiral starts on its first point.
  std::reverse(circles.begin(), circles.end());
  std::vector<Point> spiral = make_fermat_spiral(circles, params.running_stitch_length, circles.front().front());
  if (spiral.size() < 2) return {};
  check_stop_flag();

  std::vector<std::vector<Point>> pieces = LineClipper(polygon).clip(spiral);
  // A single clipped piece is sewn directly. The optional start and end points are joined to it by
  // following the polygon's exterior.
  if (pieces.size() == 1) {
    std::vector<Point> path = std::move(pieces.front());
    Polyline outline(line_string_to_point_list(polygon.exterior()));
    if (params.starting_point) {
      std::vector<Point> lead =
          outline_between(outline, outline.project(*params.starting_point), outline.project(path.front()));
      path.insert(path.begin(), lead.begin(), lead.end());
    }
    if (params.ending_point) {
      std::vector<Point> tail =
          outline_between(outline, outline.project(path.back()), outline.project(*params.ending_point));
      path.insert(path.end(), tail.begin(), tail.end());
    }
    std::vector<Point> points = running_stitch(path, params.running_stitch_length, params.running_stitch_tolerance,
                                               params.random, params.jitter, params.seed);
    return apply_bean_stitch_and_repeats(to_stitches(points), params.bean_stitch_repeats, params.repeats);
  }

  std::vector<std::vector<Point>> segments;
  std::size_t n = 0;
  for (const std::vector<Point>& piece : pieces) {
    std::vector<Point> points = running_stitch(piece, params.running_stitch_length,
                                               params.running_stitch_tolerance, params.random, params.jitter,
                                               join_args(params.seed, n++));
    if (points.size() >= 2) segments.push_back(std::move(points));
  }
  FillPolygon fill_polygon(polygon);
  FillGraph fill_graph = build_fill_stitch_graph(fill_polygon, segments, params.starting_point, params.ending_point);
  // When the pieces produce no graph edges, the fallback stitching is used instead of routing.
  if (fill_graph.edge_count() == 0) {
    return to_stitches(fallback(polygon, params.running_stitch_length, params.running_stitch_tolerance));
  }
  graph_make_valid(fill_graph);
  FillGraph travel_graph = build_travel_graph(fill_graph, fill_polygon, params.angle, params.underpath);
  std::vector<PathEdge> path = find_stitch_path(fill_graph, travel_graph, params.starting_point,
                                                params.ending_point, params.underpath);
  std::vector<Stitch> stitches =
      path_to_stitches(fill_polygon, path, travel_graph, fill_graph, params.running_stitch_length,
                       params.running_stitch_tolerance, params.skip_last, params.underpath);
  return apply_bean_stitch_and_repeats(std::move(stitches), params.bean_stitch_repeats, params.repeats);
}

}  // namespace velunda
