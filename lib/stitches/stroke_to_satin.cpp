/*
 * Converts one stroke line into satin columns by offsetting it half the width to each side through
 * GEOS and placing rungs across it. prepare_stroke_line reopens a closed line and rounds it, and
 * its result is what line_to_satins takes. When the ends nearly meet, or either offset is not a
 * single line, line_to_satins splits the line at half its length and converts each half, down to a
 * fixed depth. Otherwise it calls generate_stroke_rungs, which bins corner sharpness by position
 * along the line and puts rungs at the minima of the smoothed scores. satin_lines_to_path_data
 * writes the rails and rungs as path text.
 */
#include "stitches/stroke_to_satin.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "stitches/polyline.hpp"
#include "utils/geometry.hpp"
#include "utils/string_utils.hpp"
#include "utils/svg_number.hpp"

namespace velunda {

namespace {

// One bin per percent of the line's length, 0 through 100 inclusive.
constexpr int BINS = 101;

// Rounds to 4 decimals, e.g. 1.23456 becomes 1.2346.
double round4(double v) { return std::round(v * 1e4) / 1e4; }

geos::Geometry line_of(const std::vector<Point>& points) {
  return geos::Geometry::line_string(point_list_to_coordinate_list(points));
}

// One single, non-empty line, or nothing.
std::optional<std::vector<Point>> single_line(const geos::Geometry& g) {
  if (g.is_empty() || g.type() != geos::GeometryType::LineString) return std::nullopt;
  std::vector<Point> points = line_string_to_point_list(g);
  if (points.size() < 2) return std::nullopt;
  return points;
}

// The number of points where two lines meet; an overlap counts as many.
std::size_t meeting_points(const geos::GeometryView& a, const geos::GeometryView& b) {
  // A single Point counts 1 and a MultiPoint its members; any other non-empty result (an
  // overlapping stretch) counts 2, so it never passes an "exactly once" test.
  geos::Geometry cross = a.intersection(b);
  if (cross.is_empty()) return 0;
  if (cross.type() == geos::GeometryType::Point) return 1;
  if (cross.type() == geos::GeometryType::MultiPoint) return cross.num_geometries();
  return 2;
}

// numpy-style rounding of a bin position: halves to even.
int bin_of(double position) {
  // 2.5 gives 2 and 3.5 gives 4; anything outside 0..100 lands in the end bins.
  double r = std::nearbyint(position);  // the default rounding mode rounds halves to even
  return std::clamp(static_cast<int>(r), 0, BINS - 1);
}

int sign(long long v) { return (v > 0) - (v < 0); }

}  // namespace

std::vector<Point> prepare_stroke_line(const std::vector<Point>& line) {
  std::vector<Point> points = line;
  // Example: (0,0),(2,0),(2,2),(0,2),(0,0) becomes (1,0),(2,0),(2,2),(0,2),(0,0),(0,0),(1,0); the
  // loop below drops the doubled (0,0).
  if (points.size() > 1 && points.front() == points.back()) {
    Point middle = (points[0] + points[1]) * 0.5;
    std::vector<Point> rolled;
    rolled.reserve(points.size() + 2);
    rolled.push_back(middle);
    rolled.insert(rolled.end(), points.begin() + 1, points.end());
    rolled.push_back(points.front());
    rolled.push_back(middle);
    points = std::move(rolled);
  }
  std::vector<Point> out;
  out.reserve(points.size());
  for (const Point& p : points) {
    Point rounded{round4(p.x), round4(p.y)};
    if (!std::isfinite(rounded.x) || !std::isfinite(rounded.y)) continue;
    // Only neighbours are compared, after rounding, so points that merge once rounded collapse to
    // one while a later revisit of the same spot is kept.
    if (out.empty() || out.back() != rounded) out.push_back(rounded);
  }
  return out;
}

std::vector<std::vector<Point>> generate_stroke_rungs(const std::vector<Point>& line, double width,
                                                      const std::vector<Point>& rail1,
                                                      const std::vector<Point>& rail2) {
  Polyline measured(line);
  const double length = measured.length();
  // A zero or NaN length gives no rungs, which also keeps the divisions by length below finite.
  if (!(length > 0)) return {};

  // Corner scores: the squared turning angle (degrees) at each inner vertex,
  // in the bin of its position along the line.
  std::array<long long, BINS> scores{};
  double along = 0.0;
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    // along is now the distance from the start to vertex i.
    along += line[i - 1].distance(line[i]);
    Point before = (line[i] - line[i - 1]).unit();
    Point after = (line[i + 1] - line[i]).unit();
    double dot = std::clamp(before * after, -1.0, 1.0);
    // 0 degrees for a straight continuation, 180 for a reversal; squaring weights sharp corners
    // far more, e.g. a 90 degree turn at 30% of the length adds 8100 to bin 30.
    double angle = std::acos(dot) * 180.0 / std::numbers::pi;
    scores[static_cast<std::size_t>(bin_of(along / length * 100.0))] += static_cast<long long>(angle * angle);
  }

  // Smoothed so that a rung keeps some distance from every corner.
  static constexpr std::array<long long, 9> kernel = {1, 2, 4, 8, 16, 8, 4, 2, 1};
  std::array<long long, BINS> smoothed{};
  // Each bin becomes a weighted sum of its 4 neighbours on each side, weight 16 at the centre
  // falling to 1; bins beyond the ends count as nothing.
  for (int i = 0; i < BINS; ++i) {
    long long sum = 0;
    for (int k = 0; k < 9; ++k) {
      int j = i + k - 4;
      if (j >= 0 && j < BINS) sum += scores[static_cast<std::size_t>(j)] * kernel[static_cast<std::size_t>(k)];
    }
    smoothed[static_cast<std::size_t>(i)] = sum;
  }

  // Local minima: where the slope turns from falling to flat or rising, or
  // from flat to rising.
  std::vector<int> locations;
  for (int k = 0; k + 2 < BINS; ++k) {
    int s0 = sign(smoothed[static_cast<std::size_t>(k + 1)] - smoothed[static_cast<std::size_t>(k)]);
    int s1 = sign(smoothed[static_cast<std::size_t>(k + 2)] - smoothed[static_cast<std::size_t>(k + 1)]);
    int location = k + 1;
    // s1 - s0 > 0 holds for falling then flat, falling then rising, and flat then rising; location
    // runs from 1 to 99.
    if (s1 - s0 > 0 && location != 0 && location != BINS - 1) locations.push_back(location);
  }
  // A line without inner corners scores all zeros, has no minima, and gets a single rung at the
  // middle.
  if (locations.empty()) locations.push_back(50);

  geos::Geometry rail_lines[2] = {line_of(rail1), line_of(rail2)};
  std::vector<std::vector<Point>> rungs;
  std::optional<Point> last_center;
  for (int location : locations) {
    double fraction = location / 100.0;
    Point center = measured.interpolate(fraction * length);
    // Locations ascend, so this compares only with the last rung kept along the line.
    if (last_center && center.distance(*last_center) < STROKE_TO_SATIN_RUNG_SPACING) continue;
    last_center = center;
    // The tangent comes from a point 0.1% of the length further on; location is at most 99, so
    // that point stays on the line.
    Point tangent = (measured.interpolate((fraction + 0.001) * length) - center).unit();
    Point normal = tangent.rotate_left();
    // Each end reaches 0.6 of the width from the centre, 20% past where the rails lie, so the rung
    // crosses both.
    Point a = center + normal * (width / 2 * 1.2);
    Point b = center - normal * (width / 2 * 1.2);
    // A zero tangent (both interpolated points equal) gives a zero normal and no rung.
    if (a == b) continue;
    geos::Geometry rung = line_of({a, b});
    if (meeting_points(rung, rail_lines[0]) == 1 && meeting_points(rung, rail_lines[1]) == 1) {
      rungs.push_back({a, b});
    }
  }
  return rungs;
}

std::vector<SatinLines> line_to_satins(const std::vector<Point>& line, double width, const geos::BufferParams& join,
                                       int depth) {
  if (!(width > 0) || !std::isfinite(width)) throw geos::InvalidInput("a satin needs a positive width");
  if (line.size() < 2) return {};
  // Ends closer than one unit skip the offset and go straight to halving.
  bool self_intersecting = line.front().distance(line.back()) < 1.0;
  std::optional<std::vector<Point>> rails[2];
  if (!self_intersecting) {
    geos::Geometry centre = line_of(line);
    // single_line rejects an empty or multi-part offset, which also sends the line to halving.
    rails[0] = single_line(centre.offset_curve(-width / 2, join));
    rails[1] = single_line(centre.offset_curve(width / 2, join));
    self_intersecting = !rails[0] || !rails[1];
  }
  if (self_intersecting) {
    // At the depth limit the piece is dropped, so the result can have gaps.
    if (depth >= STROKE_TO_SATIN_MAX_DEPTH) return {};
    Polyline measured(line);
    double half = measured.length() / 2;
    if (!(half > 0)) return {};
    std::vector<SatinLines> out;
    // Both halves are converted in order and their satins concatenated, keeping the result in
    // order along the line.
    for (auto piece : {measured.substring(0, half), measured.substring(half, measured.length())}) {
      auto satins = line_to_satins(piece, width, join, depth + 1);
      for (auto& satin : satins) out.push_back(std::move(satin));
    }
    return out;
  }
  SatinLines satin;
  // The rungs must be made before the rails are moved into satin.rails on the next line.
  satin.rungs = generate_stroke_rungs(line, width, *rails[0], *rails[1]);
  satin.rails = {std::move(*rails[0]), std::move(*rails[1])};
  return {std::move(satin)};
}

std::string satin_lines_to_path_data(const SatinLines& satin) {
  std::string d;
  auto add = [&d](const std::vector<Point>& points) {
    d += "M";
    for (const Point& p : points) d += svg_number_text(p.x) + "," + svg_number_text(p.y) + " ";
    // Each line ends with its last point's trailing space plus one more.
    d += " ";
  };
  for (const auto& rail : satin.rails) add(rail);
  for (const auto& rung : satin.rungs) add(rung);
  return d;
}

}  // namespace velunda
