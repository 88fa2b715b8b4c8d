/*
 * Turns a Stroke into ripple stitches: copies of the stroke's outline that step toward a target
 * point, along a guide line or satin guide, or across a two-rail path. The copies are first built
 * as helper lines, where helper line j holds outline point j's position in each successive copy.
 * Row k (the k-th point of every helper line) is then one ripple copy. Rows are trimmed by the
 * skip settings and sewn as running stitch, optionally followed by a grid pass along the helper
 * lines, then reversed or repeated. Each public function builds a fresh Ripple, which only reads
 * the stroke it refers to.
 */
#include "elements/ripple_stitch.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "elements/satin_column.hpp"
#include "elements/stitch_budget.hpp"
#include "elements/stroke.hpp"
#include "exceptions.hpp"
#include "stitches/guided_fill.hpp"
#include "stitches/running_stitch.hpp"
#include "utils/geometry.hpp"
#include "utils/prng.hpp"

namespace velunda {

namespace {

// ------------------------------------------------------------ polyline helpers

double polyline_length(const std::vector<Point>& line) {
  double total = 0.0;
  for (std::size_t i = 1; i < line.size(); ++i) total += line[i - 1].distance(line[i]);
  return total;
}

// Cumulative distances of the vertices along the line.
std::vector<double> vertex_distances(const std::vector<Point>& line) {
  // The first entry is always 0 and the last is the total length. For example, (0,0),(3,4),(3,10)
  // gives 0, 5, 11.
  std::vector<double> out(line.size(), 0.0);
  for (std::size_t i = 1; i < line.size(); ++i) out[i] = out[i - 1] + line[i - 1].distance(line[i]);
  return out;
}

// The point at a distance along the line, clamped to its ends.
Point point_at(const std::vector<Point>& line, const std::vector<double>& distances, double distance) {
  if (line.empty()) return {};
  if (distance <= 0.0) return line.front();
  if (distance >= distances.back()) return line.back();
  // Both ends are handled above, so the first distance strictly greater lies at index 1 or later.
  // With the example above, distance 8 finds 11 at i=2; span 6 gives t=0.5 and the point (3,7). A
  // zero-length span gives t=0.
  auto it = std::upper_bound(distances.begin(), distances.end(), distance);
  std::size_t i = static_cast<std::size_t>(it - distances.begin());
  double span = distances[i] - distances[i - 1];
  double t = span > 0.0 ? (distance - distances[i - 1]) / span : 0.0;
  return line[i - 1] * (1.0 - t) + line[i] * t;
}

// The inner points of an even running stitch from a to b.
std::vector<Point> connector(const Point& a, const Point& b, double length, double tolerance) {
  // Both ends are dropped because the caller already has the start and appends the row that begins
  // at the end. A segment short enough for a single stitch gives no inner points.
  std::vector<Point> line{a, b};
  std::vector<Point> stitched = even_running_stitch(line, length, tolerance);
  if (stitched.size() <= 2) return {};
  return {stitched.begin() + 1, stitched.end() - 1};
}

Point rotate_about(const Point& p, const Point& origin, double angle) { return origin + (p - origin).rotate(angle); }

Point scale_about(const Point& p, const Point& origin, double sx, double sy) {
  return origin + (p - origin).scale(sx, sy);
}

// Axis 1 scales x only, 2 scales y only, 3 scales neither, and any other value scales both.
std::pair<double, double> axis_scale(long long axis, double scale) {
  switch (axis) {
    case 1:
      return {scale, 1.0};
    case 2:
      return {1.0, scale};
    case 3:
      return {1.0, 1.0};
    default:
      return {scale, scale};
  }
}

// An empty list gives the default point, because the sum is returned undivided.
Point centroid_of(const std::vector<Point>& points) {
  Point sum;
  for (const Point& p : points) sum += p;
  return points.empty() ? sum : sum / static_cast<double>(points.size());
}

// ------------------------------------------------------------ the ripple

class Ripple {
 public:
  // Holds only a reference, so a Ripple must not outlive its stroke; the free functions at the end
  // use it as a temporary.
  explicit Ripple(const Stroke& stroke) : stroke_(stroke) {}

  std::vector<Point> stitch() const;
  RippleHelperLines helper_lines() const;
  std::vector<std::vector<Point>> rows(const RippleHelperLines& helpers) const;

 private:
  // A non-zero grid size replaces the running stitch length, so outline points, and thus grid
  // lines, fall at the grid spacing.
  double outline_stitch_length() const {
    double grid = stroke_.grid_size();
    return grid != 0.0 ? grid : stroke_.running_stitch_length();
  }
  std::vector<Point> outline() const;
  std::size_t line_count_adjust(long long n) const;
  std::size_t count_for_distance(double distance) const;
  std::vector<std::vector<Point>> converge(const std::vector<std::vector<Point>>& lines, bool edge_mode,
                                           bool flip) const;
  std::vector<std::vector<Point>> target_helper_lines(const std::vector<Point>& outline) const;
  std::vector<std::vector<Point>> guided_helper_lines(std::vector<Point> outline,
                                                      const std::vector<Point>& guide) const;
  std::vector<std::vector<Point>> satin_guide_helper_lines(const std::vector<Point>& outline,
                                                           const SatinColumn& satin) const;
  std::vector<std::vector<Point>> satin_ripple_helper_lines() const;
  std::vector<std::vector<Point>> transformed_copies(const std::vector<std::vector<Point>>& copies) const;
  std::vector<Point> stitch_rows(const std::vector<std::vector<Point>>& rows, bool linear) const;
  std::vector<Point> staggered_rows(const std::vector<std::vector<Point>>& rows, long long skip_offset) const;
  std::vector<Point> grid(const RippleHelperLines& helpers, const Point& last_stitch) const;
  std::pair<std::size_t, std::size_t> kept_rows(std::size_t n) const;

  const Stroke& stroke_;
};

// With manual placement the first parsed path is used node for node, minus control points.
// Otherwise the first path is resampled into running stitch points, and each point becomes one
// helper line.
std::vector<Point> Ripple::outline() const {
  if (stroke_.manual_pattern_placement()) {
    if (stroke_.parse_path().empty()) return {};
    return EmbroideryElement::strip_control_points(stroke_.parse_path().front());
  }
  const auto& lines = stroke_.paths();
  if (lines.empty()) return {};
  return even_running_stitch(lines.front(), outline_stitch_length(), stroke_.running_stitch_tolerance());
}

std::size_t Ripple::line_count_adjust(long long n) const {
  // With a minimum line distance, n is lowered by one when its parity differs from line_count's;
  // for example, line_count 4 with n=7 gives 6.
  if (stroke_.min_line_dist() && (n % 2) != (stroke_.line_count() % 2)) n -= 1;
  n = std::max(1LL, n);
  // Closed strokes and join style 1 pass through converge, which returns one point fewer per
  // helper line. The extra line keeps the row count.
  if (stroke_.is_closed() || stroke_.join_style() == 1) n += 1;
  return static_cast<std::size_t>(n);
}

// Without a minimum distance, the fixed line count is used. Otherwise the count is ceil(distance /
// min). For example, 10 / 3 gives 4 before line_count_adjust. A non-finite quotient, such as from
// a zero minimum, counts as 1.
std::size_t Ripple::count_for_distance(double distance) const {
  auto min_dist = stroke_.min_line_dist();
  if (!min_dist) return line_count_adjust(stroke_.line_count());
  double n = std::ceil(distance / *min_dist);
  // A huge drawing with a tiny distance must not ask for billions of lines.
  n = std::clamp(std::isfinite(n) ? n : 1.0, 1.0, 100000.0);
  return line_count_adjust(static_cast<long long>(n));
}

// Point j of output line i lies a fraction t[i] of the way from point j to point j+1, so
// successive helper lines slide further toward the next copy. Each output line is one point
// shorter than its input. In edge mode with flip, odd points use the mirrored fraction
// t[count-1-i].
std::vector<std::vector<Point>> Ripple::converge(const std::vector<std::vector<Point>>& lines, bool edge_mode,
                                                 bool flip) const {
  const std::size_t count = lines.size();
  std::vector<double> t = ripple_steps(count);
  std::vector<std::vector<Point>> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    check_stop_flag();
    const auto& line = lines[i];
    std::vector<Point> converged;
    for (std::size_t j = 0; j + 1 < line.size(); ++j) {
      double f = (edge_mode && flip && j % 2 == 1) ? t[count - 1 - i] : t[i];
      converged.push_back(line[j] * (1.0 - f) + line[j + 1] * f);
    }
    out.push_back(std::move(converged));
  }
  return out;
}

// Each outline point gets a helper line running from itself to the target. The step count comes
// from the point nearest the target, so the minimum line distance holds where lines crowd most.
// Without a target, or with an empty outline, there are no lines.
std::vector<std::vector<Point>> Ripple::target_helper_lines(const std::vector<Point>& outline) const {
  auto target = stroke_.get_ripple_target();
  if (!target || outline.empty()) return {};
  double shortest = INFINITY;
  for (const Point& p : outline) shortest = std::min(shortest, p.distance(*target));
  std::vector<double> steps =
      ripple_steps(count_for_distance(shortest), 0.0, 1.0, stroke_.exponent(), stroke_.flip_exponent());
  std::vector<std::vector<Point>> lines;
  lines.reserve(outline.size());
  for (const Point& p : outline) {
    check_stop_flag();
    std::vector<Point> line;
    line.reserve(steps.size());
    // Unflipped, the last step is 1 (1 raised to any exponent), so every line ends on the target.
    for (double s : steps) line.push_back(p + (*target - p) * s);
    lines.push_back(std::move(line));
  }
  return lines;
}

// Copies of the outline, one per ripple line, become helper lines: point j
// of copy i is point i of helper line j.
std::vector<std::vector<Point>> Ripple::transformed_copies(const std::vector<std::vector<Point>>& copies) const {
  // Copies shorter than the first leave gaps, so later helper lines can be shorter; copies longer
  // than the first lose their extra points.
  if (copies.empty()) return {};
  std::vector<std::vector<Point>> lines(copies.front().size());
  for (const auto& copy : copies) {
    for (std::size_t j = 0; j < lines.size() && j < copy.size(); ++j) lines[j].push_back(copy[j]);
  }
  return lines;
}

std::vector<std::vector<Point>> Ripple::guided_helper_lines(std::vector<Point> outline,
                                                            const std::vector<Point>& guide) const {
  // A guide needs at least two points to give a direction.
  if (guide.size() < 2 || outline.empty()) return {};
  if (!stroke_.manual_pattern_placement()) {
    outline = even_running_stitch(outline, outline_stitch_length(), stroke_.running_stitch_tolerance());
  }
  const std::vector<double> distances = vertex_distances(guide);
  const double guide_length = distances.back();
  // At rungs, every guide vertex places a copy. Otherwise, the copies are spread by ripple_steps
  // over the guide's length, so the exponent bunches them toward one end.
  const bool at_rungs = stroke_.satin_guide_pattern_position() == "render_at_rungs";
  std::vector<Point> guide_points;
  if (at_rungs) {
    guide_points = guide;
  } else {
    for (double s : ripple_steps(count_for_distance(guide_length), 0.0, 1.0, stroke_.exponent(),
                                 stroke_.flip_exponent())) {
      guide_points.push_back(point_at(guide, distances, s * guide_length));
    }
  }
  const std::size_t count = guide_points.size();
  // Scales run from scale_start to scale_end, both given in percent; for example, 100 and 50 give
  // 1.0 down to 0.5.
  std::vector<double> scales = ripple_steps(count, stroke_.scale_start() / 100.0, stroke_.scale_end() / 100.0);
  // The start direction is taken over the first 0.1 of the guide. point_at clamps a shorter guide
  // to its end.
  const Point start_direction = point_at(guide, distances, 0.1) - point_at(guide, distances, 0.0);
  const double start_rotation = start_direction.angle();
  const Point origin = guide.front();

  std::vector<std::vector<Point>> copies;
  copies.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    check_stop_flag();
    const Point& guide_point = guide_points[i];
    double rotation = 0.0;
    if (stroke_.rotate_ripples() && i > 0) {
      // Each copy turns by its step's direction relative to the start direction; the first copy is
      // never turned.
      rotation = (guide_point - guide_points[i - 1]).angle() - start_rotation;
    }
    auto [sx, sy] = axis_scale(stroke_.scale_axis(), scales[i]);
    std::vector<Point> copy;
    copy.reserve(outline.size());
    for (const Point& p : outline) {
      // The outline is moved so that the guide's first point lands on this guide point; it is then
      // turned and scaled about that point.
      Point moved = p + (guide_point - origin);
      if (rotation != 0.0) moved = rotate_about(moved, guide_point, rotation);
      copy.push_back(scale_about(moved, guide_point, sx, sy));
    }
    copies.push_back(std::move(copy));
  }
  return transformed_copies(copies);
}

std::vector<std::vector<Point>> Ripple::satin_guide_helper_lines(const std::vector<Point>& outline,
                                                                 const SatinColumn& satin) const {
  const std::vector<Point>& center = satin.center_line();
  if (outline.size() < 2 || center.size() < 2) return {};
  const std::vector<double> center_distances = vertex_distances(center);
  const double center_length = center_distances.back();
  const bool at_rungs = stroke_.satin_guide_pattern_position() == "render_at_rungs";
  const bool adaptive = stroke_.satin_guide_pattern_position() == "adaptive";

  auto anchor_line = stroke_.get_anchor_line();
  // An anchor line's two ends, or else the outline's own ends, mark where the pattern meets the
  // two rails.
  Point anchor_start = outline.front(), anchor_end = outline.back();
  if (anchor_line) {
    auto points = line_string_to_point_list(*anchor_line);
    if (points.size() >= 2) {
      anchor_start = points.front();
      anchor_end = points.back();
    }
  }
  // Without an anchor, an outline whose ends coincide is treated as a closed shape and centred
  // between the rails instead of spanning them.
  const bool simple = !anchor_line && anchor_start.distance(anchor_end) < 1e-9;

  auto count = [&]() {
    if (at_rungs) return center.size();
    return count_for_distance(center_length);
  };
  // This takes each section's first pair of rail points. With with_end, it also adds the last
  // points of the final section.
  auto section_pairs = [&](bool with_end) {
    SatinPairs pairs;
    const auto& sections = satin.flattened_sections();
    for (const auto& [rail1, rail2] : sections) {
      if (!rail1.empty() && !rail2.empty()) pairs.emplace_back(rail1.front(), rail2.front());
    }
    if (with_end && !sections.empty() && !sections.back().first.empty() && !sections.back().second.empty()) {
      pairs.emplace_back(sections.back().first.back(), sections.back().second.back());
    }
    return pairs;
  };
  auto spaced_pairs = [&]() {
    // For example, a centre line of 50 with 11 copies gives a spacing of 5. The spacing never
    // drops below 0.01.
    double spacing = center_length / std::max<double>(1.0, static_cast<double>(count()) - 1.0);
    return satin.plot_points_on_rails(std::max(spacing, 0.01));
  };

  std::vector<std::vector<Point>> copies;
  if (simple) {
    SatinPairs pairs = at_rungs ? section_pairs(false) : spaced_pairs();
    if (pairs.empty()) return {};
    const Point centroid = centroid_of(outline);
    // The copies are centred on each pair's midpoint, and they are turned and scaled relative to
    // the first pair. A first pair of zero width leaves the scale at 1.
    const double first_angle = (pairs.front().second - pairs.front().first).angle();
    const double first_width = pairs.front().first.distance(pairs.front().second);
    for (const auto& [p0, p1] : pairs) {
      check_stop_flag();
      const Point middle = (p0 + p1) / 2.0;
      const double rotation = stroke_.rotate_ripples() ? (p1 - p0).angle() - first_angle : 0.0;
      const double scale = first_width > 0.0 ? p0.distance(p1) / first_width : 1.0;
      auto [sx, sy] = axis_scale(stroke_.scale_axis(), scale);
      std::vector<Point> copy;
      copy.reserve(outline.size());
      for (const Point& p : outline) {
        Point moved = p + (middle - centroid);
        if (rotation != 0.0) moved = rotate_about(moved, middle, rotation);
        copy.push_back(scale_about(moved, middle, sx, sy));
      }
      copies.push_back(std::move(copy));
    }
    return transformed_copies(copies);
  }

  const double width = anchor_start.distance(anchor_end);
  const double anchor_angle = (anchor_end - anchor_start).angle();
  // A zero anchor width, or a NaN one, gives no lines, since the scale below divides by it.
  if (!(width > 0.0)) return {};
  // This maps anchor_start onto p0 and turns the anchor's direction onto p0 to p1. It then scales
  // uniformly, so the anchor's width matches the pair's.
  auto map_onto = [&](const Point& p0, const Point& p1) {
    const double rotation = (p1 - p0).angle() - anchor_angle;
    const double scale = p0.distance(p1) / width;
    std::vector<Point> copy;
    copy.reserve(outline.size());
    for (const Point& p : outline) {
      Point moved = rotate_about(p + (p0 - anchor_start), p0, rotation);
      copy.push_back(scale_about(moved, p0, scale, scale));
    }
    return copy;
  };

  if (adaptive) {
    // The height of the pattern across the anchor line.
    double low = INFINITY, high = -INFINITY;
    for (const Point& p : outline) {
      // Turning by the negative anchor angle puts the outline in the anchor's frame, where y runs
      // across the anchor line.
      double y = rotate_about(p, anchor_start, -anchor_angle).y;
      low = std::min(low, y);
      high = std::max(high, y);
    }
    const double height = high - low;
    const double gap = stroke_.min_line_dist().value_or(0.0);
    for (double distance = 0.0; distance <= center_length;) {
      check_stop_flag();
      auto [p0, p1] = satin.find_cut_points(point_at(center, center_distances, distance));
      copies.push_back(map_onto(p0, p1));
      const double scale = p0.distance(p1) / width;
      // Each copy is followed by a step of its scaled height plus the gap. For example, height 4,
      // scale 2 and gap 1 give 9. The step is at least 0.01, and the loop stops after about 100000
      // copies.
      distance += std::max(0.01, height * scale + gap);
      if (copies.size() > 100000) break;
    }
    return transformed_copies(copies);
  }

  SatinPairs pairs = at_rungs ? section_pairs(true) : spaced_pairs();
  // The first and last pairs can be equal, for example when the rails close on themselves; the
  // duplicate is dropped so no copy is sewn twice.
  if (pairs.size() > 1 && pairs.front() == pairs.back()) pairs.pop_back();
  for (const auto& [p0, p1] : pairs) {
    check_stop_flag();
    copies.push_back(map_onto(p0, p1));
  }
  return transformed_copies(copies);
}

// This is used for a stroke with several paths. It reads the same node as a satin column, and each
// pair of rail points becomes a helper line across the rails. The line count comes from the
// narrowest pair.
std::vector<std::vector<Point>> Ripple::satin_ripple_helper_lines() const {
  SatinColumn satin(stroke_.node);
  SatinPairs pairs = satin.plot_points_on_rails(outline_stitch_length());
  if (pairs.empty()) return {};
  double shortest = INFINITY;
  for (const auto& [a, b] : pairs) shortest = std::min(shortest, a.distance(b));
  std::vector<double> steps =
      ripple_steps(count_for_distance(shortest), 0.0, 1.0, stroke_.exponent(), stroke_.flip_exponent());
  std::vector<std::vector<Point>> lines;
  lines.reserve(pairs.size());
  for (const auto& [a, b] : pairs) {
    check_stop_flag();
    std::vector<Point> line;
    line.reserve(steps.size());
    for (double s : steps) line.push_back(a + (b - a) * s);
    lines.push_back(std::move(line));
  }
  if (stroke_.join_style() == 1 || !stroke_.flip_copies()) lines = converge(lines, true, stroke_.flip_copies());
  return lines;
}

RippleHelperLines Ripple::helper_lines() const {
  RippleHelperLines result;
  // Strokes with several paths return here, so the closed-shape and join-style steps below never
  // apply to them.
  if (stroke_.paths().size() > 1) {
    result.lines = satin_ripple_helper_lines();
    return result;
  }
  std::vector<Point> base = outline();
  if (base.empty()) return result;
  std::vector<std::vector<Point>> lines;
  auto guide = stroke_.get_guide_line();
  if (guide && guide->satin) {
    // A satin guide that is not a SatinColumn leaves the lines empty.
    if (auto* satin = dynamic_cast<const SatinColumn*>(guide->satin.get())) {
      lines = satin_guide_helper_lines(base, *satin);
    }
  } else if (guide && guide->stroke && !guide->stroke->is_empty()) {
    lines = guided_helper_lines(base, line_string_to_point_list(guide->stroke->geometry_n(0)));
  } else {
    lines = target_helper_lines(base);
  }
  // Closed strokes converge into one continuous pass and are marked non-linear, so stitch_rows
  // never staggers them.
  if (stroke_.is_closed()) {
    result.lines = converge(lines, false, false);
    result.linear = false;
  } else if (stroke_.join_style() == 1) {
    result.lines = converge(lines, true, true);
  } else {
    result.lines = std::move(lines);
  }
  return result;
}

std::pair<std::size_t, std::size_t> Ripple::kept_rows(std::size_t n) const {
  // Negative skips count as zero. If the skips would remove every row, none are removed. For
  // example, n=10 with start 3 and end 2 keeps rows 3 to 7, while start 6 and end 4 keeps all ten.
  auto skip_start = static_cast<std::size_t>(std::max(0LL, stroke_.skip_start()));
  auto skip_end = static_cast<std::size_t>(std::max(0LL, stroke_.skip_end()));
  if (skip_start + skip_end >= n) skip_start = skip_end = 0;
  return {skip_start, n - skip_end};
}

std::vector<std::vector<Point>> Ripple::rows(const RippleHelperLines& helpers) const {
  if (helpers.lines.empty() || helpers.lines.front().empty()) return {};
  // The row count is taken from the first helper line; shorter lines simply leave their point out
  // of later rows.
  const std::size_t n = helpers.lines.front().size();
  auto [first, last] = kept_rows(n);
  std::vector<std::vector<Point>> out;
  out.reserve(last - first);
  for (std::size_t k = first; k < last; ++k) {
    std::vector<Point> row;
    row.reserve(helpers.lines.size());
    for (const auto& line : helpers.lines) {
      if (k < line.size()) row.push_back(line[k]);
    }
    if (!row.empty()) out.push_back(std::move(row));
  }
  return out;
}

std::vector<Point> Ripple::staggered_rows(const std::vector<std::vector<Point>>& rows, long long skip_offset) const {
  const double length = stroke_.running_stitch_length();
  const double tolerance = stroke_.running_stitch_tolerance();
  const bool flip = stroke_.flip_copies();
  const bool flat = stroke_.join_style() == 0;
  const bool randomize = stroke_.enable_random_stitch_length();
  const double staggers = stroke_.staggers();
  std::vector<Point> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    check_stop_flag();
    std::vector<Point> row = rows[i];
    if (row.empty()) continue;
    std::vector<Point> joint;
    if (i > 0 && flat && !out.empty()) {
      // This is the row end that will be sewn first, matching the reversal below in flat mode.
      const Point& target = (i % 2 == 0 || !flip) ? row.front() : row.back();
      joint = connector(out.back(), target, length, tolerance);
    }
    const long long index = static_cast<long long>(i);
    // Flat joins reverse odd rows. Otherwise the parity is shifted by skip_offset, so skipping
    // rows keeps each row's direction.
    const bool reverse = flip && (flat ? index % 2 == 1 : (index + skip_offset) % 2 != 0);
    std::vector<Point> stitched;
    if (randomize || staggers == 0.0) {
      if (reverse) std::reverse(row.begin(), row.end());
      // Joining the seed with the row index gives each row its own random sequence.
      stitched = running_stitch(row, length, tolerance, randomize, stroke_.random_stitch_length_jitter(),
                                join_args(stroke_.random_seed(), index));
    } else {
      stitched.push_back(row.front());
      // apply_stitches only returns inner points, so the row's ends are added around them before
      // any reversal.
      for (const Point& p : apply_stitches(row, length, staggers, 0.5, index, tolerance)) stitched.push_back(p);
      stitched.push_back(row.back());
      if (reverse) std::reverse(stitched.begin(), stitched.end());
    }
    out.insert(out.end(), joint.begin(), joint.end());
    out.insert(out.end(), stitched.begin(), stitched.end());
  }
  return out;
}

std::vector<Point> Ripple::stitch_rows(const std::vector<std::vector<Point>>& rows, bool linear) const {
  if (stroke_.manual_pattern_placement()) {
    const double length = stroke_.running_stitch_length();
    std::vector<Point> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      check_stop_flag();
      std::vector<Point> row = rows[i];
      // In manual placement, the rows keep their exact nodes; only even rows are reversed when
      // copies are flipped.
      if (i % 2 == 0 && stroke_.flip_copies()) std::reverse(row.begin(), row.end());
      if (!out.empty() && !row.empty()) {
        const Point a = out.back(), b = row.front();
        const double pieces = std::ceil(a.distance(b) / length);
        // Gaps get ceil(gap / length) pieces, clamped between 1 and 100000. For example, a gap of
        // 7 with length 3 adds points at one third and two thirds.
        const auto n = static_cast<std::size_t>(std::clamp(pieces, 1.0, 100000.0));
        for (std::size_t k = 1; k < n; ++k) {
          double t = static_cast<double>(k) / static_cast<double>(n);
          out.push_back(a * (1.0 - t) + b * t);
        }
      }
      out.insert(out.end(), row.begin(), row.end());
    }
    return out;
  }
  if (linear && stroke_.flip_copies()) return staggered_rows(rows, stroke_.skip_start());
  std::vector<Point> points;
  // Without staggering, all rows are joined into one polyline and sewn as a single running stitch.
  for (const auto& row : rows) points.insert(points.end(), row.begin(), row.end());
  return running_stitch(points, stroke_.running_stitch_length(), stroke_.running_stitch_tolerance(),
                        stroke_.enable_random_stitch_length(), stroke_.random_stitch_length_jitter(),
                        stroke_.random_seed());
}

// This is a second pass along the helper lines, across the rows, trimmed to the same kept rows.
std::vector<Point> Ripple::grid(const RippleHelperLines& helpers, const Point& last_stitch) const {
  if (helpers.lines.empty() || helpers.lines.front().empty()) return {};
  auto [first, last] = kept_rows(helpers.lines.front().size());
  std::vector<std::vector<Point>> lines;
  for (std::size_t i = 0; i < helpers.lines.size(); ++i) {
    const auto& helper = helpers.lines[i];
    std::vector<Point> line(helper.begin() + static_cast<std::ptrdiff_t>(std::min(first, helper.size())),
                            helper.begin() + static_cast<std::ptrdiff_t>(std::min(last, helper.size())));
    if (line.empty()) continue;
    // For linear ripples with flat joins and no flipped copies, odd lines are reversed, so the
    // grid snakes back and forth.
    if (helpers.linear && !stroke_.flip_copies() && stroke_.join_style() == 0 && i % 2 == 1) {
      std::reverse(line.begin(), line.end());
    }
    lines.push_back(std::move(line));
  }
  if (lines.empty()) return {};
  const Point corners[] = {lines.front().front(), lines.front().back(), lines.back().front(), lines.back().back()};
  std::size_t nearest = 0;
  for (std::size_t c = 1; c < 4; ++c) {
    if (corners[c].distance(last_stitch) < corners[nearest].distance(last_stitch)) nearest = c;
  }
  // The grid starts at the corner nearest the last stitch. Corners 1 and 3 reverse every line, and
  // corners 2 and 3 reverse the order of the lines.
  if (nearest == 1 || nearest == 3) {
    for (auto& line : lines) std::reverse(line.begin(), line.end());
  }
  if (nearest == 2 || nearest == 3) std::reverse(lines.begin(), lines.end());
  return staggered_rows(lines, 0);
}

std::vector<Point> Ripple::stitch() const {
  const auto& lines = stroke_.paths();
  double total = 0.0;
  for (const auto& line : lines) total += polyline_length(line);
  // Paths shorter than 0.1 in total give no stitches.
  if (total < 0.1) return {};
  // Every line is a copy of the path with all its nodes: with a fixed
  // number of lines the stitches are known before a single line is made.
  if (!stroke_.min_line_dist()) {
    double nodes = 0.0;
    for (const auto& line : lines) nodes += static_cast<double>(line.size());
    const double count = static_cast<double>(line_count_adjust(stroke_.line_count()));
    const double passes = static_cast<double>(std::max(stroke_.repeats(), 1LL));
    // For example, 10 lines, 200 nodes, length 100 at stitch length 2.5 (40) and 2 repeats
    // estimate 10×200×2 = 4000 stitches. The check happens before any line is built.
    check_element_budget(stroke_, count * std::max(nodes, total / stroke_.running_stitch_length()) * passes,
                         {_("Number of lines") + " (line_count)", _("Repeats") + " (repeats)"});
  }
  RippleHelperLines helpers = helper_lines();
  if (helpers.lines.empty()) return {};

  std::vector<Point> stitches = stitch_rows(rows(helpers), helpers.linear);
  // Reversal happens before the grid, so the grid starts from the end that is now last.
  if (stroke_.reverse()) std::reverse(stitches.begin(), stitches.end());
  if (!stitches.empty() && stroke_.grid_size() != 0.0) {
    std::vector<Point> grid_stitches = grid(helpers, stitches.back());
    stitches.insert(stitches.end(), grid_stitches.begin(), grid_stitches.end());
    // This reverses everything, so the grid is sewn first, and the ripple after it runs backward.
    if (stroke_.grid_first()) std::reverse(stitches.begin(), stitches.end());
  }
  const long long passes = stroke_.repeats();
  if (passes <= 1 || stitches.empty()) return stitches;
  if (static_cast<double>(stitches.size()) * static_cast<double>(passes) > 1e6) {
    stroke_.fatal(_("This ripple would need too many stitches. Please reduce its repeats or its number of lines."));
  }
  std::vector<Point> repeated;
  repeated.reserve(stitches.size() * static_cast<std::size_t>(passes));
  for (long long pass = 0; pass < passes; ++pass) {
    // Odd passes run backward, so each pass starts where the previous one ended.
    if (pass % 2 == 0) {
      repeated.insert(repeated.end(), stitches.begin(), stitches.end());
    } else {
      repeated.insert(repeated.end(), stitches.rbegin(), stitches.rend());
    }
  }
  return repeated;
}

}  // namespace

std::vector<double> ripple_steps(std::size_t n, double start, double end, double exponent, bool flip) {
  std::vector<double> steps;
  steps.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    double value = n == 1 ? start : start + (end - start) * static_cast<double>(i) / static_cast<double>(n - 1);
    steps.push_back(std::pow(value, exponent));
  }
  // Flipping reverses the values and takes each from 1. In the example, this gives 0, 0.75 and 1,
  // which moves the dense end.
  if (flip) {
    std::reverse(steps.begin(), steps.end());
    for (double& s : steps) s = 1.0 - s;
  }
  return steps;
}

RippleHelperLines ripple_helper_lines(const Stroke& stroke) { return Ripple(stroke).helper_lines(); }

// The helper lines are rebuilt on each call; nothing is cached between the public functions.
std::vector<std::vector<Point>> ripple_rows(const Stroke& stroke) {
  Ripple ripple(stroke);
  return ripple.rows(ripple.helper_lines());
}

std::vector<Point> ripple_stitch(const Stroke& stroke) { return Ripple(stroke).stitch(); }

}  // namespace velunda
