// Linear gradient fill (see linear_gradient_fill.hpp).
#include "stitches/linear_gradient_fill.hpp"

#include <algorithm>
#include <cmath>

#include "exceptions.hpp"
#include "stitches/auto_fill.hpp"
#include "stitches/circular_fill.hpp"
#include "stitches/guided_fill.hpp"
#include "stitches/line_clipper.hpp"
#include "stitches/polyline.hpp"
#include "stitches/random_running_stitch.hpp"
#include "utils/geometry.hpp"
#include "utils/prng.hpp"

namespace velunda {

namespace {

// Rounding as the row numbers need it: halves to the even neighbour.
long long round_even(double value) {
  // NaN or infinity counts as row 0. The clamp keeps the conversion to long long in range.
  if (!std::isfinite(value)) return 0;
  // Under the default rounding mode, nearbyint sends halves to the even neighbour, so 2.5 gives 2.
  return static_cast<long long>(std::nearbyint(std::clamp(value, -1e15, 1e15)));
}

Point rotate_about(const Point& p, const Point& origin, double angle) {
  return origin + (p - origin).rotate(angle);
}

// The n + 1 points dividing a-b into n equal pieces.
std::vector<Point> divide(const Point& a, const Point& b, std::size_t n) {
  std::vector<Point> points;
  points.reserve(n + 1);
  for (std::size_t k = 0; k <= n; ++k) {
    // The last point is b itself, so rounding never leaves the final point short of the end.
    points.push_back(k == n ? b : a + (b - a) * (static_cast<double>(k) / static_cast<double>(n)));
  }
  return points;
}

bool is_travel(const Stitch& stitch) { return stitch.has_tag(AUTO_FILL_TRAVEL_TAG); }

// No more rows than this, whatever the spacing asks for.
constexpr std::size_t MAX_ROWS = 200000;

}  // namespace

GradientRows gradient_rows(const geos::GeometryView& polygon, const LinearGradientParams& params) {
  GradientRows out;
  const double s = params.row_spacing;
  const double L = params.max_stitch_length;
  const double theta = params.angle;
  const geos::Bounds bounds = polygon.bounds();
  const Point origin(bounds.minx, bounds.maxy);
  // The polygon is rotated by -angle about its bounds' top-left corner, which turns the rows
  // upright. The frame is widened by one stitch length at each side and one row spacing at each
  // end, then rotated back.
  const geos::Bounds r = polygon.rotate(-theta, {origin.x, origin.y}).bounds();
  const Point k0 = rotate_about({r.minx - L, r.miny - s}, origin, theta);
  const Point k1 = rotate_about({r.maxx + L, r.miny - s}, origin, theta);
  const Point k2 = rotate_about({r.maxx + L, r.maxy + s}, origin, theta);
  const Point k3 = rotate_about({r.minx - L, r.maxy + s}, origin, theta);
  const double length = k0.distance(k1);
  // The pieces are rounded up, so the true spacing is at most s. For a frame 10 long with s =
  // 0.25, that gives 40 pieces and 41 rows. The MAX_ROWS clamp caps the count.
  std::size_t pieces = static_cast<std::size_t>(std::clamp(std::ceil(length / s), 1.0, double(MAX_ROWS)));
  std::vector<Point> top = divide(k0, k1, pieces);
  std::vector<Point> bottom = divide(k3, k2, pieces);
  out.rows.reserve(top.size());
  for (std::size_t i = 0; i < top.size(); ++i) {
    if (params.random) {
      out.rows.push_back(random_running_stitch(std::vector<Point>{top[i], bottom[i]}, L,
                                               params.running_stitch_tolerance, params.jitter,
                                               join_args(params.seed, i)));
    } else {
      // The row index is the stagger row number, so adjacent rows shift their stitches.
      out.rows.push_back(apply_stitches({top[i], bottom[i]}, L, params.staggers, s, static_cast<long long>(i)));
    }
    if (i % 256 == 0) check_stop_flag();
  }
  out.reference = {k3, k2};
  return out;
}

std::vector<long long> stop_rows(const GradientRows& rows, const GradientSpec& gradient, double s) {
  Polyline reference(rows.reference);
  // Here g is the row number of the gradient's start, taken from its projection onto the reference
  // line.
  long long g = round_even(reference.project(gradient.start) / s);
  if (g == 0) {
    Polyline line({gradient.start, gradient.end});
    // When the start rounds to row 0, the offset comes instead from the reference's first point
    // projected onto the gradient line, negated.
    g = -round_even(line.project(rows.reference.front()) / s);
  }
  const double span = gradient.start.distance(gradient.end);
  std::vector<long long> result;
  // For example, a gradient 10 long with s = 0.5 puts a stop at offset 0.3 on round(6) = 6 rows
  // past g.
  for (double offset : gradient.offsets) result.push_back(round_even(span * offset / s) + g);
  return result;
}

std::pair<std::vector<long long>, std::vector<long long>> dithering_pattern(long long rows) {
  std::vector<long long> first, second;
  const long long T = rows;
  // S is the whole square root of the transition length. Each group g has g runs of the previous
  // colour, each followed by one row of the new colour. The runs shorten as g grows, and `extra`
  // spreads the rows left over beyond S² one per run. Filling stops near the middle, and the
  // second half mirrors the first.
  const long long S = static_cast<long long>(std::floor(std::sqrt(static_cast<double>(std::max(T, 0LL)))));
  long long extra = (T - S * S) / 2;
  long long cap = 1000;
  long long pos = 0;
  bool stopped = false;
  for (long long g = 1; g <= S && !stopped; ++g) {
    const long long base = S - g;
    const long long rest = base % g;
    const long long run = (base + g - 1) / g;
    long long count = 0;
    for (long long j = 0; j < g && !stopped; ++j) {
      count = (rest == 0 || j < rest) ? run : run - 1;
      if (extra > 0) {
        ++count;
        --extra;
      }
      count = std::min(count, cap);
      for (long long c = 0; c < count; ++c) {
        first.push_back(pos);
        ++pos;
        // For example, T = 10 stops with first = [0,1,3] and second = [2,4]. Mirroring about 9
        // adds 7,5 to first and 9,8,6 to second. Each of rows 0 to 9 is then given once.
        if (static_cast<double>(T) / 2.0 <= static_cast<double>(pos + 1)) {
          stopped = true;
          break;
        }
      }
      second.push_back(pos);
      ++pos;
    }
    cap = count;
    if (g % 64 == 0) check_stop_flag();
  }
  // Short transitions, such as T of 1 or 2, put no row in `first`, and both lists come back empty.
  if (first.empty() || second.empty()) return {};
  const long long mirror = 2 * second.back() + 1;
  const std::vector<long long> a = first, b = second;
  for (long long x : b) first.push_back(mirror - x);
  for (long long x : a) second.push_back(mirror - x);
  return {std::move(first), std::move(second)};
}

std::vector<int> color_rows(std::size_t row_count, const std::vector<long long>& stops) {
  const long long n = static_cast<long long>(row_count);
  std::vector<int> colors(row_count, -1);
  if (stops.empty()) return colors;
  auto assign = [&](long long row, int color) {
    if (row >= 0 && row < n) colors[static_cast<std::size_t>(row)] = color;
  };
  long long p = stops[0];
  int previous = 0;
  // Rows up to and including the first stop take colour 0.
  if (stops[0] > 0) {
    for (long long row = 0; row <= std::min(stops[0], n - 1); ++row) assign(row, 0);
  }
  for (std::size_t k = 1; k < stops.size(); ++k) {
    const int current = static_cast<int>(k);
    // A transition lying wholly before row 0 assigns nothing. It only moves the position and the
    // current colour on.
    if (p < 0 && stops[k] < 0) {
      p = stops[k];
      previous = current;
      continue;
    }
    // A transition covers the rows just after p up to the next stop, offset from a = p + 1. With p
    // = 5 and T = 10, these are rows 6 to 15.
    const long long a = p + 1;
    const long long T = stops[k] - p;
    p = a;
    auto [first, second] = dithering_pattern(T);
    if (first.empty()) continue;
    for (long long x : first) {
      if (a + x > 0 && a + x < n) assign(a + x, previous);
    }
    long long largest = p;
    for (long long x : second) {
      if (a + x > 0 && a + x < n) assign(a + x, current);
      largest = std::max(largest, a + x);
    }
    // The next transition starts after the highest row this one gave.
    p = largest;
    previous = current;
    check_stop_flag();
  }
  // Rows past the last transition take the last stop's colour.
  for (long long row = std::max(p + 1, 0LL); row < n; ++row) assign(row, static_cast<int>(stops.size()) - 1);
  return colors;
}

std::vector<Stitch> remove_start_end_travel(std::vector<Stitch> stitches, bool keep_leading, bool keep_trailing) {
  if (stitches.empty()) return stitches;
  if (!keep_leading && stitches.size() > 1) {
    // Only indices below the last are checked, so the final stitch always survives. If no earlier
    // stitch is non-travel, nothing is dropped.
    for (std::size_t i = 0; i + 1 < stitches.size(); ++i) {
      if (!is_travel(stitches[i])) {
        stitches.erase(stitches.begin(), stitches.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  if (!keep_trailing && stitches.size() > 1) {
    bool found = false;
    for (std::size_t i = stitches.size() - 1; i >= 1; --i) {
      if (!is_travel(stitches[i])) {
        stitches.resize(i + 1);
        found = true;
        break;
      }
    }
    // When every stitch from index 1 on is travel, only the final stitch is dropped.
    if (!found) stitches.pop_back();
  }
  return stitches;
}

std::vector<GradientSection> linear_gradient_fill(const geos::GeometryView& shape, const GradientSpec& gradient,
                                                  const LinearGradientParams& params) {
  std::vector<GradientSection> sections;
  geos::Geometry polygon = ensure_polygon(shape);
  if (polygon.is_empty() || gradient.colors.empty()) return sections;
  // Both values divide row counts and stitch positions, so zero, negative and NaN are refused.
  if (!(params.row_spacing > 0.0) || !(params.max_stitch_length > 0.0)) {
    throw std::invalid_argument("the row spacing and stitch length must be positive numbers");
  }
  GradientRows rows = gradient_rows(polygon, params);
  std::vector<int> row_colors = color_rows(rows.rows.size(), stop_rows(rows, gradient, params.row_spacing));

  // Colours in order of their first stop; one colour may gather several stops.
  std::vector<std::string> order;
  std::vector<std::vector<std::size_t>> rows_of;
  // Maps each stop to the slot of its colour. Two stops of one colour share one slot and one
  // section.
  std::vector<int> slot_of_stop(gradient.colors.size(), -1);
  for (std::size_t k = 0; k < gradient.colors.size(); ++k) {
    auto found = std::find(order.begin(), order.end(), gradient.colors[k]);
    if (found == order.end()) {
      order.push_back(gradient.colors[k]);
      rows_of.emplace_back();
      found = order.end() - 1;
    }
    slot_of_stop[k] = static_cast<int>(found - order.begin());
  }
  for (std::size_t row = 0; row < row_colors.size(); ++row) {
    if (row_colors[row] >= 0) rows_of[slot_of_stop[row_colors[row]]].push_back(row);
  }
  std::vector<std::size_t> used;
  for (std::size_t c = 0; c < order.size(); ++c) {
    // A "none" colour and a colour that got no rows make no section.
    if (order[c] != "none" && !rows_of[c].empty()) used.push_back(c);
  }

  FillPolygon fill_polygon(polygon);
  LineClipper clipper(polygon);
  for (std::size_t i = 0; i < used.size(); ++i) {
    check_stop_flag();
    const std::size_t c = used[i];
    std::vector<std::vector<Point>> segments;
    for (std::size_t row : rows_of[c]) {
      for (auto& piece : clipper.clip(rows.rows[row])) segments.push_back(std::move(piece));
    }
    if (segments.empty()) continue;
    FillGraph fill_graph =
        build_fill_stitch_graph(fill_polygon, segments, params.starting_point, params.ending_point);
    if (fill_graph.edge_count() == 0) continue;
    graph_make_valid(fill_graph);
    // The travel graph is built without underpath, as are the path search and the stitch
    // conversion below.
    FillGraph travel_graph = build_travel_graph(fill_graph, fill_polygon, params.angle, false);
    std::vector<PathEdge> path =
        find_stitch_path(fill_graph, travel_graph, params.starting_point, params.ending_point, false);
    std::vector<Stitch> stitches =
        path_to_stitches(fill_polygon, path, travel_graph, fill_graph, params.running_stitch_length,
                         params.running_stitch_tolerance, params.skip_last, false);
    const bool keep_leading = i == 0 && params.underlay;
    // When stopping at the ending point, the travel to it is kept for the last two used colours.
    const bool keep_trailing = i + 2 >= used.size() && params.stop_at_ending_point;
    stitches = remove_start_end_travel(std::move(stitches), keep_leading, keep_trailing);
    if (!stitches.empty()) sections.push_back({order[c], std::move(stitches)});
  }
  return sections;
}

}  // namespace velunda
