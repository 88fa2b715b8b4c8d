// Stitching a satin column: the three underlays in their order, the top
// layer, the running-stitch connections that start the column near the
// previous element and end it near the next one, and the joining of all
// layers into one stitch group.
#include <algorithm>
#include <cmath>

#include "elements/satin_column.hpp"
#include "elements/stitch_budget.hpp"
#include "exceptions.hpp"
#include "i18n.hpp"
#include "stitches/running_stitch.hpp"
#include "stitches/split_segment.hpp"

namespace velunda {

namespace {

// Each tag set is a function-local static, so it is built once on first use and then shared by
// reference. The center walk, contour and zigzag underlays each add their own third tag to the two
// common ones.
const StitchTags& center_walk_tags() {
  static const StitchTags tags{"satin_column", "satin_column_underlay", "satin_center_walk"};
  return tags;
}
const StitchTags& contour_tags() {
  static const StitchTags tags{"satin_column", "satin_column_underlay", "satin_contour_underlay"};
  return tags;
}
const StitchTags& zigzag_underlay_tags() {
  static const StitchTags tags{"satin_column", "satin_column_underlay", "satin_zigzag_underlay"};
  return tags;
}
// Connection stitches carry only the two common tags. They are used both for the start and end
// connections along the center line and for the joining of split contour sides.
const StitchTags& connection_tags() {
  static const StitchTags tags{"satin_column", "satin_column_underlay"};
  return tags;
}

// Puts a point list into a fresh group with one tag set on every stitch.
StitchGroup group_of(const std::vector<Point>& points, const StitchTags& tags) {
  StitchGroup group;
  group.add_stitches(points, tags);
  return group;
}

// Rounds each coordinate to the nearest multiple of 1e-5 so that two cut points that differ only
// by float noise compare equal at the a == b test. For example, x = 1.2345678 gives 1.23457.
Point snapped(const Point& p) { return {std::round(p.x / 1e-5) * 1e-5, std::round(p.y / 1e-5) * 1e-5}; }

// The point of a polyline nearest to the segment a-b (the first of equally
// near ones), as a distance along the polyline.
double project_segment(const MeasuredLine& line, const Point& a, const Point& b) {
  const auto& pts = line.points();
  if (pts.size() < 2) return 0.0;
  // Finds the point of segment s0-s1 nearest p by clamping the projection parameter to [0, 1]. A
  // zero-length segment yields s0.
  auto point_segment = [](const Point& p, const Point& s0, const Point& s1) {
    Point d = s1 - s0;
    double len2 = d * d;
    double t = len2 > 0 ? std::clamp(((p - s0) * d) / len2, 0.0, 1.0) : 0.0;
    return s0 + d * t;
  };
  auto cross = [](const Point& u, const Point& v) { return u.x * v.y - u.y * v.x; };
  double best = std::numeric_limits<double>::infinity();
  Point best_point = pts.front();
  // The segments are tested in polyline order, and the first one that crosses a-b returns at once.
  // If no segment crosses a-b, the closest pair between two segments lies at an endpoint of one of
  // them, so the four endpoint-to-segment candidates cover every case.
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const Point& p0 = pts[i - 1];
    const Point& p1 = pts[i];
    // Crossing segments meet at distance 0.
    Point r = p1 - p0, s = b - a;
    double denominator = cross(r, s);
    if (denominator != 0) {
      // t is the parameter along p0-p1 and u the parameter along a-b, and both must lie in [0, 1]
      // for the crossing to count. For example, p0=(0,0), p1=(2,0), a=(1,-1), b=(1,1) gives
      // denominator 4 and t = u = 0.5, so the crossing is at (1,0).
      double t = cross(a - p0, s) / denominator;
      double u = cross(a - p0, r) / denominator;
      if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return line.project(p0 + r * t);
    }
    // Each pair holds a point on the polyline and its partner on a-b. Only the polyline side is
    // kept, because that is the point that gets turned into a distance.
    const Point candidates[4][2] = {{p0, point_segment(p0, a, b)},
                                    {p1, point_segment(p1, a, b)},
                                    {point_segment(a, p0, p1), a},
                                    {point_segment(b, p0, p1), b}};
    for (const auto& [on_line, on_segment] : candidates) {
      double d = on_line.distance(on_segment);
      // Strict less-than keeps the first of equally near candidates.
      if (d < best) {
        best = d;
        best_point = on_line;
      }
    }
  }
  return line.project(best_point);
}

}  // namespace

// A starting_point command overrides the nearest-point option, so nearest-point starting applies
// only without that command. uses_next_element follows the same rule for ending_point.
bool SatinColumn::uses_previous_stitch() const {
  return start_at_nearest_point() && !has_command("starting_point");
}

bool SatinColumn::uses_next_element() const { return end_at_nearest_point() && !has_command("ending_point"); }

// The start is chosen by priority: a command target first, then the center-line point nearest the
// previous group's last stitch. Otherwise there is no start, and no start connection is stitched.
std::optional<Point> SatinColumn::start_point(const StitchGroup* last_stitch_group) const {
  if (const Command* command = get_command("starting_point")) return command->target_point;
  if (start_at_nearest_point() && last_stitch_group && !last_stitch_group->stitches.empty()) {
    const auto& line = offset_center_line();
    if (line.empty()) return std::nullopt;
    return MeasuredLine(line).nearest(last_stitch_group->stitches.back());
  }
  return std::nullopt;
}

// The end is a command target or the outline point nearest the next element's stitch. An end
// within 5 of the center line's last point is dropped, so the column is then stitched without
// splitting.
std::optional<Point> SatinColumn::end_point(const std::optional<Point>& next_stitch) const {
  std::optional<Point> point;
  if (const Command* command = get_command("ending_point")) {
    point = command->target_point;
  } else if (end_at_nearest_point() && next_stitch) {
    const geos::Geometry& outline = compensated_shape();
    if (outline.is_empty()) return std::nullopt;
    auto [on_outline, other] = outline.nearest_points(geos::Geometry::point(next_stitch->x, next_stitch->y));
    point = Point(on_outline.x, on_outline.y);
  }
  if (!point) return std::nullopt;
  const auto& line = offset_center_line();
  if (!line.empty() && point->distance(line.back()) < 5) return std::nullopt;
  return point;
}

// Nothing is added for an empty next group, not even gap stitches. When a maximum is set and the
// jump from this group's last stitch to next's first exceeds it, evenly spaced untagged points
// fill the gap first.
void SatinColumn::connect_and_add(StitchGroup& group, const StitchGroup& next) const {
  if (next.stitches.empty()) return;
  if (auto maximum = max_stitch_length(); maximum && !group.stitches.empty()) {
    const Point& from = group.stitches.back();
    const Point& to = next.stitches.front();
    if (from.distance(to) > *maximum) {
      for (const Point& p : split_segment_even_dist(from, to, *maximum)) group.add_stitch(p);
    }
  }
  group.add_stitches(next.stitches);
}

// ------------------------------------------------------------ end point

std::pair<std::vector<Point>, std::vector<Point>> SatinColumn::split_line_at_end_point(
    const std::vector<Point>& line, const Point& end_point) const {
  if (line.empty()) return {{}, {}};
  // find_cut_points yields two points for the end point. Once snapped, they either coincide or
  // span a segment that the line is cut against.
  auto [a, b] = find_cut_points(end_point);
  a = snapped(a);
  b = snapped(b);
  // Coinciding points give no segment to project onto, so the whole line goes to one side. If the
  // end is within 0.1 of the line's start, the first half is just that start point; otherwise the
  // second half is just the last point.
  if (a == b) {
    if (end_point.distance(line.front()) < 0.1) return {{line.front()}, line};
    return {line, {line.back()}};
  }
  MeasuredLine measured(line);
  // The line is cut at the distance where it comes nearest to segment a-b, which is the first
  // crossing when there is one.
  return measured.cut(project_segment(measured, a, b));
}

// The result is always exactly two groups. The second group is reversed so that it runs from the
// column's far end back toward the cut.
std::vector<StitchGroup> SatinColumn::split_top_layer(const StitchGroup& top, const Point& end_point) const {
  std::vector<Point> points(top.stitches.begin(), top.stitches.end());
  auto [start, rest] = split_line_at_end_point(points, end_point);
  std::reverse(rest.begin(), rest.end());
  StitchGroup first, second;
  first.add_stitches(start);
  second.add_stitches(rest);
  return {first, second};
}

// offset_center_measure_ is built on first use and cached, and connect_with_point fills the same
// cache. When the two cut points nearly coincide (under 1e-9), point a is projected on its own.
double SatinColumn::center_line_distance_at(const Point& p) const {
  if (!offset_center_measure_) offset_center_measure_ = MeasuredLine(offset_center_line());
  auto [a, b] = find_cut_points(p);
  if (a.distance(b) < 1e-9) return offset_center_measure_->project(a);
  return project_segment(*offset_center_measure_, a, b);
}

// The group starts with the given point and then follows the center line from the end point, or
// from the point itself, toward a target distance. substring runs backwards when from > to, so the
// walk direction comes from the two distances.
StitchGroup SatinColumn::connect_with_point(const StitchGroup& first_group, const Point& point,
                                            const std::optional<Point>& end_point) const {
  StitchGroup group;
  group.add_stitch(point, connection_tags());
  if (offset_center_line().empty()) return group;
  const MeasuredLine& line = *(offset_center_measure_ ? offset_center_measure_
                                                      : (offset_center_measure_ = MeasuredLine(offset_center_line())));
  double from = center_line_distance_at(end_point ? *end_point : point);
  double to = line.length();
  // Without an end point, or with an odd center walk, the target is the first stitch of
  // first_group. If that group is empty, only the single point is returned. Otherwise the walk
  // runs to the line's end.
  if (!end_point || center_walk_is_odd()) {
    if (first_group.stitches.empty()) return group;
    to = center_line_distance_at(first_group.stitches.front());
  }
  connect_and_add(group, group_of(line.substring(from, to), connection_tags()));
  return group;
}

// ------------------------------------------------------------ underlays

std::vector<StitchGroup> SatinColumn::do_center_walk(const std::optional<Point>& end_point) const {
  std::vector<Point> line = get_center_line_stitches(center_walk_underlay_position());
  std::vector<std::vector<Point>> parts;
  if (!end_point) {
    parts.push_back(std::move(line));
  } else {
    auto [start, end] = split_line_at_end_point(line, *end_point);
    // The start and end parts are swapped for an odd center walk. The second part is then reversed
    // so that it returns toward the cut.
    if (center_walk_is_odd()) std::swap(start, end);
    std::reverse(end.begin(), end.end());
    parts.push_back(std::move(start));
    parts.push_back(std::move(end));
  }
  // The budget counts points times repeats before anything is built. For example, parts of 40 and
  // 60 points with 3 repeats count as 300.
  const long long repeats = center_walk_underlay_repeats();
  double walked = 0.0;
  for (const auto& part : parts) walked += static_cast<double>(part.size());
  check_element_budget(*this, walked * static_cast<double>(repeats),
                       {_("Repeats") + " (center_walk_underlay_repeats)"});
  std::vector<StitchGroup> groups;
  for (auto& part : parts) {
    std::vector<Point> walk = part;
    walk.reserve(part.size() * static_cast<std::size_t>(repeats));
    // Pass 1 is the part itself, even passes append it reversed and odd passes append it forward.
    // So 3 repeats walk forward, back, forward.
    for (long long pass = 2; pass <= repeats && !part.empty(); ++pass) {
      check_stop_flag();
      if (pass % 2 == 0) {
        walk.insert(walk.end(), part.rbegin(), part.rend());
      } else {
        walk.insert(walk.end(), part.begin(), part.end());
      }
    }
    groups.push_back(group_of(walk, center_walk_tags()));
  }
  return groups;
}

std::vector<StitchGroup> SatinColumn::do_contour_underlay(const std::optional<Point>& end_point) const {
  // The inset values are passed negated, and the percentages are divided by 100. For example, a 20
  // percent inset becomes -0.2.
  auto inset_px = contour_underlay_inset_px();
  auto inset_percent = contour_underlay_inset_percent();
  SatinPairs pairs = plot_points_on_rails(contour_underlay_stitch_tolerance(), {-inset_px.first, -inset_px.second},
                                          {-inset_percent.first / 100, -inset_percent.second / 100});
  std::vector<Point> first_points, second_points;
  for (const auto& [a, b] : pairs) {
    first_points.push_back(a);
    second_points.push_back(b);
  }
  const double length = contour_underlay_stitch_length();
  const double tolerance = contour_underlay_stitch_tolerance();
  std::vector<Point> side1 = even_running_stitch(first_points, length, tolerance);
  std::vector<Point> side2 = even_running_stitch(second_points, length, tolerance);
  // One side is reversed so that side1 followed by side2 forms one continuous loop. Which side is
  // reversed depends on the center walk's parity.
  if (center_walk_is_odd()) {
    std::reverse(side1.begin(), side1.end());
  } else {
    std::reverse(side2.begin(), side2.end());
  }
  if (!end_point) {
    StitchGroup group = group_of(side1, contour_tags());
    connect_and_add(group, group_of(side2, contour_tags()));
    return {group};
  }
  // With an end point this returns four groups. After the even/odd reordering in to_stitch_groups,
  // side1_start and side2_after come first and side2_before and side1_end come last.
  auto [side1_start, side1_end] = split_line_at_end_point(side1, *end_point);
  auto [side2_before, side2_after] = split_line_at_end_point(side2, *end_point);
  return {group_of(side1_start, contour_tags()), group_of(side2_before, contour_tags()),
          group_of(side2_after, contour_tags()), group_of(side1_end, contour_tags())};
}

// Each input point is tagged as an edge. A gap longer than the maximum gets split points tagged
// split_stitch inserted before the point.
StitchGroup SatinColumn::zigzag_underlay_group(const std::vector<Point>& points) const {
  StitchGroup group;
  StitchTags edge = zigzag_underlay_tags();
  edge.add("edge");
  StitchTags split = zigzag_underlay_tags();
  split.add("split_stitch");
  auto maximum = zigzag_underlay_max_stitch_length();
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0 && maximum && points[i - 1].distance(points[i]) > *maximum) {
      for (const Point& p : split_segment_even_dist(points[i - 1], points[i], *maximum)) group.add_stitch(p, split);
    }
    group.add_stitch(points[i], edge);
  }
  return group;
}

std::vector<StitchGroup> SatinColumn::do_zigzag_underlay(const std::optional<Point>& end_point) const {
  auto inset_px = zigzag_underlay_inset_px();
  auto inset_percent = zigzag_underlay_inset_percent();
  // Half spacing is used because each zigzag leg takes corners from alternate pairs. For example,
  // pairs 0..3 give forward a0,b1,a2,b3 and back b0,a1,b2,a3, which is reversed to a3,b2,a1,b0.
  SatinPairs pairs = plot_points_on_rails(zigzag_underlay_spacing() / 2, {-inset_px.first, -inset_px.second},
                                          {-inset_percent.first / 100, -inset_percent.second / 100});
  if (center_walk_is_odd()) std::reverse(pairs.begin(), pairs.end());
  std::vector<Point> forward, back;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    forward.push_back(i % 2 == 0 ? pairs[i].first : pairs[i].second);
    back.push_back(i % 2 == 0 ? pairs[i].second : pairs[i].first);
  }
  std::reverse(back.begin(), back.end());
  if (!end_point) return {zigzag_underlay_group(forward), zigzag_underlay_group(back)};

  // The first group is forward up to the cut followed by back after the cut. The second group is
  // back before the cut followed by forward after the cut.
  auto [forward_start, forward_end] = split_line_at_end_point(forward, *end_point);
  auto [back_start, back_end] = split_line_at_end_point(back, *end_point);
  StitchGroup first = zigzag_underlay_group(forward_start);
  first.add_stitches(zigzag_underlay_group(back_end).stitches);
  StitchGroup second = zigzag_underlay_group(back_start);
  second.add_stitches(zigzag_underlay_group(forward_end).stitches);
  return {first, second};
}

// ------------------------------------------------------------ the column

std::vector<StitchGroup> SatinColumn::to_stitch_groups(const StitchGroup* last_stitch_group,
                                                       const EmbroideryElement* next_element) {
  std::optional<Point> start = start_point(last_stitch_group);
  std::optional<Point> end = end_point(next_stitch(next_element));
  // Validation stitches the column on its own; reuse that result.
  if (!start && !end && plain_groups_) return *plain_groups_;

  std::vector<StitchGroup> groups;
  auto extend = [&groups](std::vector<StitchGroup>&& more) {
    for (auto& g : more) groups.push_back(std::move(g));
  };
  // With an end point, every builder returns an even count: 2, 4, 2 and 2 for the top layer. Each
  // layer's even/odd group positions therefore stay aligned in the combined list.
  if (center_walk_underlay()) extend(do_center_walk(end));
  if (contour_underlay()) extend(do_contour_underlay(end));
  if (zigzag_underlay()) extend(do_zigzag_underlay(end));
  StitchGroup top = do_top_layer_stitch_group();
  if (end) {
    extend(split_top_layer(top, *end));
  } else {
    groups.push_back(std::move(top));
  }

  // The even-index groups come first, then one center-line connection, then the odd-index groups.
  if (end) {
    std::vector<StitchGroup> ordered;
    for (std::size_t i = 0; i < groups.size(); i += 2) ordered.push_back(groups[i]);
    std::optional<Point> last_even;
    // The connection starts from the last stitch of the last non-empty even group.
    for (auto it = ordered.rbegin(); it != ordered.rend() && !last_even; ++it) {
      if (!it->stitches.empty()) last_even = it->stitches.back();
    }
    // The connection needs groups[1] to exist because, for an odd center walk, its first stitch is
    // where the walk ends.
    if (last_even && groups.size() > 1) ordered.push_back(connect_with_point(groups[1], *last_even, end));
    for (std::size_t i = 1; i < groups.size(); i += 2) ordered.push_back(groups[i]);
    groups = std::move(ordered);
  }
  // The start connection walks the center line from the start point to the first stitch of the
  // first group. It is then placed at the front of the list.
  if (start && !groups.empty()) {
    StitchGroup connection = connect_with_point(groups.front(), *start, std::nullopt);
    groups.insert(groups.begin(), std::move(connection));
  }
  // A lone stitch at the end point closes the column.
  if (end) {
    StitchGroup final_stitch;
    final_stitch.add_stitch(*end, StitchTags{"satin_column"});
    groups.push_back(std::move(final_stitch));
  }

  StitchGroup joined;
  joined.color = color();
  joined.lock_stitches = lock_stitches();
  joined.force_lock_stitches = get_boolean_param("force_lock_stitches", false).value_or(false);
  // All groups are merged into one, with long gaps between them split by connect_and_add.
  // force_lock_stitches is false when the parameter is missing.
  for (const auto& group : groups) connect_and_add(joined, group);
  std::vector<StitchGroup> result;
  if (!joined.stitches.empty()) result.push_back(std::move(joined));
  // Only the result without a start or end is cached, because it does not depend on the
  // neighbouring elements.
  if (!start && !end) plain_groups_ = result;
  return result;
}

}  // namespace velunda
