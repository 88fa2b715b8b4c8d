/*
 * Builds satin columns from a filled polygon and the strokes drawn across it. validate_rungs sorts
 * the strokes into rungs and bridges. fill_polygon_to_satins then cuts each outline ring at the
 * rungs with cut_outline and records which sections touch which rungs. A section bordered by one
 * rung is split into two rails, and two sections bordered by the same two rungs become a segment;
 * where a section has no such partner, bridged_segment builds one from a bridge. Segments linked
 * through rungs that have exactly two segments are merged into one column whose rails are turned
 * to run the same way.
 */
#include "stitches/fill_to_satin.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <set>

#include "exceptions.hpp"
#include "stitches/polyline.hpp"
#include "utils/geometry.hpp"

namespace velunda {

namespace {

geos::Geometry line_of(const std::vector<Point>& points) {
  return geos::Geometry::line_string(point_list_to_coordinate_list(points));
}

// Counts the points where a stroke meets the outline. Any other result, such as a line where the
// stroke runs along the outline, gives 1000, so it never matches the counts of 0, 1 or 2 that
// validate_rungs accepts.
std::size_t point_count(const geos::GeometryView& g) {
  if (g.is_empty()) return 0;
  if (g.type() == geos::GeometryType::Point) return 1;
  if (g.type() == geos::GeometryType::MultiPoint) return g.num_geometries();
  return 1000;  // an overlap
}

struct Segment {
  std::vector<std::vector<Point>> lines;  // two rails
};

// The outline line cut at the rungs; on a ring the pieces before the first
// and after the last cut are one piece.
std::vector<std::vector<Point>> cut_outline(const std::vector<Point>& line, const std::vector<geos::Geometry>& rungs) {
  Polyline measured(line);
  geos::Geometry geometry = line_of(line);
  std::vector<double> cuts;
  for (const auto& rung : rungs) {
    geos::Geometry meeting = geometry.intersection(rung);
    if (meeting.is_empty()) continue;
    geos::Geometry points = ensure_multi_point(meeting);
    for (const geos::GeometryView& point : points.members()) {
      double at = measured.project(from_geos_point(point));
      // Cuts within 1e-9 of either end are dropped, since the line already starts and ends there.
      if (at > 1e-9 && at < measured.length() - 1e-9) cuts.push_back(at);
    }
  }
  std::sort(cuts.begin(), cuts.end());
  // std::unique compares each value with the last value it kept, so a cut closer than 1e-9 to that
  // kept value is merged into it.
  cuts.erase(std::unique(cuts.begin(), cuts.end(), [](double a, double b) { return b - a < 1e-9; }), cuts.end());
  std::vector<std::vector<Point>> pieces;
  double from = 0;
  for (double cut : cuts) {
    pieces.push_back(measured.substring(from, cut));
    from = cut;
  }
  pieces.push_back(measured.substring(from, measured.length()));
  // The last piece ends where the first begins, so the first piece's first point is skipped when
  // it is appended. Example: cuts at 2 and 5 on a ring of length 10 give [0,2], [2,5] and [5,10],
  // which become [2,5] and then [5,10] followed by [0,2]. With no cut, the single piece is the
  // whole line.
  if (pieces.size() > 1) {
    std::vector<Point> joined = pieces.back();
    joined.insert(joined.end(), pieces.front().begin() + 1, pieces.front().end());
    pieces.back() = std::move(joined);
    pieces.erase(pieces.begin());
  }
  return pieces;
}


// The rungs of a polygon after checking the strokes drawn across it, and the
// bridges: strokes inside the polygon that do not meet its outline.
struct RungSet {
  std::vector<std::vector<Point>> rungs;
  // Kept parallel to rungs: every push to one is paired with a push to the other, so the same
  // index names a rung and its outline points.
  std::vector<std::vector<Point>> outline_points;  // per rung: 2, 1 or 0 points
  // Holds every kept bridge whole, plus the pieces cut from bridges that cross more than two
  // rungs.
  std::vector<std::vector<Point>> bridges;
};

// Gives the meeting points as a list; an empty meeting gives none.
std::vector<Point> points_of(const geos::GeometryView& meeting) {
  std::vector<Point> points;
  if (meeting.is_empty()) return points;
  geos::Geometry multi = ensure_multi_point(meeting);
  for (const geos::GeometryView& point : multi.members()) points.push_back(from_geos_point(point));
  return points;
}

RungSet validate_rungs(const geos::GeometryView& polygon, const geos::GeometryView& outline,
                       const std::vector<std::vector<Point>>& candidates) {
  std::vector<std::vector<Point>> full, half, bridges;
  std::vector<geos::Geometry> full_lines, half_lines, bridge_lines;
  // Strokes of fewer than two points are skipped. A stroke is also dropped when it meets the
  // outline in more than two points or along a line, or when it meets nothing and is not contained
  // in the polygon.
  for (const auto& line : candidates) {
    if (line.size() < 2) continue;
    geos::Geometry candidate = line_of(line);
    geos::Geometry meeting = candidate.intersection(outline);
    const std::size_t count = point_count(meeting);
    if (count == 2) {
      full.push_back(line);
      full_lines.push_back(std::move(candidate));
    } else if (count == 1) {
      half.push_back(line);
      half_lines.push_back(std::move(candidate));
    } else if (count == 0 && polygon.contains(candidate)) {
      bridges.push_back(line);
      bridge_lines.push_back(std::move(candidate));
    }
  }

  RungSet set;
  std::vector<geos::Geometry> rung_lines;
  // Two rungs crossing inside the shape make no sense together: both go.
  std::vector<char> crossed(full.size(), 0);
  // Every pair is tested, so a rung is dropped as soon as any other rung crosses it at a point
  // that meets the polygon.
  for (std::size_t i = 0; i < full.size(); ++i) {
    for (std::size_t j = i + 1; j < full.size(); ++j) {
      geos::Geometry meeting = full_lines[i].intersection(full_lines[j]);
      if (!meeting.is_empty() && polygon.intersects(meeting)) crossed[i] = crossed[j] = 1;
    }
  }
  for (std::size_t i = 0; i < full.size(); ++i) {
    if (crossed[i]) continue;
    // The intersection is taken again to get the coordinates; since the count was 2, it yields the
    // rung's two outline points.
    set.outline_points.push_back(points_of(full_lines[i].intersection(outline)));
    set.rungs.push_back(full[i]);
    rung_lines.push_back(full_lines[i]);
  }
  // A stroke from the outline into the shape is a half rung when a bridge
  // carries it on.
  for (std::size_t i = 0; i < half.size(); ++i) {
    // A half rung is kept only when some bridge touches it, and its single outline point is
    // recorded.
    bool on_bridge = std::any_of(bridge_lines.begin(), bridge_lines.end(),
                                 [&](const geos::Geometry& bridge) { return bridge.intersects(half_lines[i]); });
    if (!on_bridge) continue;
    set.outline_points.push_back(points_of(half_lines[i].intersection(outline)));
    set.rungs.push_back(half[i]);
    rung_lines.push_back(half_lines[i]);
  }
  // A bridge that reaches no rung is a rung of its own, inside the shape.
  std::vector<std::size_t> real_bridges;
  // Reachability is tested against the full and half rungs kept so far, not against bridges
  // already turned into rungs.
  for (std::size_t b = 0; b < bridges.size(); ++b) {
    bool reaches = std::any_of(rung_lines.begin(), rung_lines.end(),
                               [&](const geos::Geometry& rung) { return rung.intersects(bridge_lines[b]); });
    if (reaches) {
      real_bridges.push_back(b);
    } else {
      // A bridge turned into a rung has no outline points, so rung_ends insets both of its ends.
      set.outline_points.emplace_back();
      set.rungs.push_back(bridges[b]);
    }
  }
  std::vector<geos::Geometry> all_rungs;
  for (const auto& rung : set.rungs) all_rungs.push_back(line_of(rung));
  // A bridge across more than two rungs is also kept in pieces that each
  // join two neighbouring rungs.
  for (std::size_t b : real_bridges) {
    Polyline along(bridges[b]);
    // Crossings are positions along the bridge, measured against every rung, including bridges
    // turned into rungs.
    std::vector<double> crossings;
    for (const auto& rung : all_rungs) {
      for (const Point& p : points_of(bridge_lines[b].intersection(rung))) crossings.push_back(along.project(p));
    }
    std::sort(crossings.begin(), crossings.end());
    if (crossings.size() > 2) {
      for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
        // Each piece runs from 0.1 before one crossing to 0.1 past the next, with the start
        // clamped at 0. Crossings at 1, 4 and 7 give pieces from 0.9 to 4.1 and from 3.9 to 7.1,
        // and the whole bridge is added after them.
        std::vector<Point> piece = along.substring(std::max(0.0, crossings[k] - 0.1), crossings[k + 1] + 0.1);
        if (piece.size() >= 2) set.bridges.push_back(std::move(piece));
      }
    }
    set.bridges.push_back(bridges[b]);
  }
  return set;
}

// The two points of a rung that a bridged segment's rails end at: where it
// meets the outline, and for a rung meeting it once or never, points just
// inside the rung's free ends.
std::pair<Point, Point> rung_ends(const std::vector<Point>& rung, const std::vector<Point>& on_outline) {
  // The inset is 0.3, or half the length on a rung shorter than 0.6. With one outline point, the
  // free end is the end farther from it: on a rung of length 4 meeting the outline at 3.5, the
  // result is the meeting point and the point 0.3 from the start.
  Polyline line(rung);
  const double length = line.length();
  const double inset = std::min(0.3, length / 2.0);
  // With more than two outline points, only the first two are used.
  if (on_outline.size() >= 2) return {on_outline[0], on_outline[1]};
  if (on_outline.empty()) return {line.interpolate(inset), line.interpolate(length - inset)};
  const Point meeting = on_outline.front();
  if (line.project(meeting) > length / 2.0) return {meeting, line.interpolate(inset)};
  return {meeting, line.interpolate(length - inset)};
}

bool lines_cross(const Point& a, const Point& b, const Point& c, const Point& d) {
  // True when segment a–b meets segment c–d; touching counts.
  return line_of({a, b}).intersects(line_of({c, d}));
}

// A segment between two rungs that a bridge joins where no two sections
// face each other. Nothing when the rungs share more than one section (those
// pair up on their own).
std::optional<Segment> bridged_segment(std::size_t r1, std::size_t r2, const std::vector<std::vector<Point>>& rungs,
                                       const std::vector<std::vector<Point>>& outline_points,
                                       const std::vector<std::vector<Point>>& sections,
                                       const std::vector<std::vector<std::size_t>>& rung_sections,
                                       const geos::GeometryView& all_sections) {
  const auto [a1, a2] = rung_ends(rungs[r1], outline_points[r1]);
  const auto [b1, b2] = rung_ends(rungs[r2], outline_points[r2]);
  // Collects the sections that touch both rungs.
  std::vector<std::size_t> shared;
  for (std::size_t s : rung_sections[r1]) {
    if (std::find(rung_sections[r2].begin(), rung_sections[r2].end(), s) != rung_sections[r2].end()) {
      shared.push_back(s);
    }
  }
  if (shared.size() > 1) return std::nullopt;
  std::vector<Point> rail1, rail2;
  // With one shared section, that section is one rail. The other rail joins, on each rung, the end
  // farther from the section, taking the first end on a tie.
  if (shared.size() == 1) {
    rail1 = sections[shared.front()];
    geos::Geometry section = line_of(rail1);
    auto farther = [&](const Point& p, const Point& q) {
      return section.distance(geos::Geometry::point(p.x, p.y)) >= section.distance(geos::Geometry::point(q.x, q.y))
                 ? p
                 : q;
    };
    rail2 = {farther(a1, a2), farther(b1, b2)};
  } else if (lines_cross(a1, b1, a2, b2)) {
    rail1 = {a1, b2};
    rail2 = {a2, b1};
  } else {
    rail1 = {a1, b1};
    rail2 = {a2, b2};
  }
  Segment segment;
  // Each rail is snapped to the sections within 0.0001. A rail left with fewer than two points or
  // zero length discards the whole segment.
  for (auto* rail : {&rail1, &rail2}) {
    std::vector<Point> snapped = line_string_to_point_list(line_of(*rail).snap(all_sections, 0.0001));
    if (snapped.size() < 2 || polyline_length(snapped) <= 0.0) return std::nullopt;
    segment.lines.push_back(std::move(snapped));
  }
  return segment;
}
}  // namespace

std::vector<SatinLines> fill_polygon_to_satins(const geos::GeometryView& polygon,
                                               const std::vector<std::vector<Point>>& candidate_rungs,
                                               bool skip_end_section) {
  // An empty boundary gives no satins.
  geos::Geometry outline_lines = ensure_multi_line_string(polygon.boundary(), 1);
  if (outline_lines.is_empty()) return {};

  const RungSet found = validate_rungs(polygon, outline_lines, candidate_rungs);
  const std::vector<std::vector<Point>>& rungs = found.rungs;
  if (rungs.empty()) return {};
  std::vector<geos::Geometry> rung_lines;
  for (const auto& rung : rungs) rung_lines.push_back(line_of(rung));

  std::vector<std::vector<Point>> sections;
  // check_stop_flag is called once per outline ring, before that ring is cut.
  for (const geos::GeometryView& member : outline_lines.members()) {
    check_stop_flag();
    for (auto& piece : cut_outline(line_string_to_point_list(member), rung_lines)) {
      if (piece.size() >= 2) sections.push_back(std::move(piece));
    }
  }
  std::vector<geos::Geometry> section_lines;
  for (const auto& section : sections) section_lines.push_back(line_of(section));
  // section_rungs and rung_sections hold the same touching relation seen from each side, both
  // listed in increasing index order.
  std::vector<std::vector<std::size_t>> section_rungs(sections.size()), rung_sections(rungs.size());
  for (std::size_t s = 0; s < sections.size(); ++s) {
    for (std::size_t r = 0; r < rungs.size(); ++r) {
      if (section_lines[s].distance(rung_lines[r]) < FILL_TO_SATIN_TOUCH) {
        section_rungs[s].push_back(r);
        rung_sections[r].push_back(s);
      }
    }
  }

  // The rungs each bridge crosses; a bridge crossing the same rungs as an
  // earlier one adds nothing.
  std::vector<std::vector<Point>> bridges;
  std::vector<std::vector<std::size_t>> bridge_rungs;
  // crossed lists rung indices in increasing order, so equal vectors mean the same rungs.
  for (const auto& bridge : found.bridges) {
    geos::Geometry line = line_of(bridge);
    std::vector<std::size_t> crossed;
    for (std::size_t r = 0; r < rungs.size(); ++r) {
      if (line.intersects(rung_lines[r])) crossed.push_back(r);
    }
    if (std::find(bridge_rungs.begin(), bridge_rungs.end(), crossed) != bridge_rungs.end()) continue;
    bridges.push_back(bridge);
    bridge_rungs.push_back(std::move(crossed));
  }
  std::vector<char> bridge_used(bridges.size(), 0);
  // All sections as one geometry, used as the snapping target for bridged rails.
  geos::Geometry all_sections = geos::Geometry::multi_line_string([&] {
    std::vector<std::vector<geos::Coord>> lines;
    for (const auto& section : sections) lines.push_back(point_list_to_coordinate_list(section));
    return lines;
  }());

  // A ring crossed once on both of its boundaries.
  if (sections.size() == 2 && section_lines[0].distance(section_lines[1]) > 0) {
    // The two sections become the rails directly and only rungs[0] is kept; the pairing and
    // grouping below are skipped.
    return {SatinLines{{sections[0], sections[1]}, {rungs[0]}}};
  }

  std::vector<Segment> segments;
  std::vector<std::vector<std::size_t>> rung_segments(rungs.size());
  std::vector<char> used(sections.size(), 0);
  // Sections bordered by no rung or by more than two rungs are never used.
  for (std::size_t s = 0; s < sections.size(); ++s) {
    if (used[s]) continue;
    const auto& bordering = section_rungs[s];
    if (bordering.size() == 1) {
      if (skip_end_section && rungs.size() > 1) continue;
      // The section is simplified with tolerance 0.5 and split into two rails with a gap in the
      // middle: on a length of 10, rail1 runs from 0 to 4.0009 and rail2 from 5.0001 to 10. Each
      // rail with more than two points loses the point on its gap side.
      Polyline simplified(line_string_to_point_list(section_lines[s].simplify(0.5)));
      const double length = simplified.length();
      std::vector<Point> rail1 = simplified.substring(0, 0.40009 * length);
      std::vector<Point> rail2 = simplified.substring(0.50001 * length, length);
      if (rail1.size() > 2) rail1.pop_back();
      if (rail2.size() > 2) rail2.erase(rail2.begin());
      used[s] = 1;
      rung_segments[bordering[0]].push_back(segments.size());
      segments.push_back({{std::move(rail1), std::move(rail2)}});
    } else if (bordering.size() == 2) {
      std::vector<std::size_t> partners;
      // Partners are other sections that touch exactly the same two rungs.
      for (std::size_t other : rung_sections[bordering[0]]) {
        if (other == s) continue;
        const auto& theirs = section_rungs[other];
        if (std::find(theirs.begin(), theirs.end(), bordering[1]) != theirs.end() && theirs.size() == 2) {
          partners.push_back(other);
        }
      }
      std::optional<std::size_t> partner;
      if (partners.size() == 1) {
        partner = partners.front();
      } else if (partners.size() > 1) {
        // The section across from this one lies on the same side of the rung.
        geos::Geometry beside = rung_lines[bordering[0]].offset_curve(FILL_TO_SATIN_TOUCH);
        // side records whether this section meets the offset of its first rung. The first unused
        // partner with the same answer is chosen; if none matches, partner stays empty.
        const bool side = beside.intersects(section_lines[s]);
        for (std::size_t other : partners) {
          if (!used[other] && beside.intersects(section_lines[other]) == side) {
            partner = other;
            break;
          }
        }
      }
      if (!partner) {
        // Nothing faces this section across its rungs (a junction of a
        // letter, say): bridges drawn inside the shape join its rungs to
        // the rungs on the far side.
        for (std::size_t b = 0; b < bridges.size() && partners.empty(); ++b) {
          const auto& crossed = bridge_rungs[b];
          if (bridge_used[b] || crossed.size() != 2) continue;
          if (std::find(bordering.begin(), bordering.end(), crossed[0]) == bordering.end() &&
              std::find(bordering.begin(), bordering.end(), crossed[1]) == bordering.end()) {
            continue;
          }
          bridge_used[b] = 1;
          std::optional<Segment> bridged = bridged_segment(crossed[0], crossed[1], rungs, found.outline_points,
                                                           sections, rung_sections, all_sections);
          if (!bridged) continue;
          for (std::size_t r : crossed) rung_segments[r].push_back(segments.size());
          segments.push_back(std::move(*bridged));
        }
        continue;
      }
      // Both sections are marked used so the partner is not paired again when the loop reaches it.
      used[s] = used[*partner] = 1;
      for (std::size_t r : bordering) rung_segments[r].push_back(segments.size());
      segments.push_back({{sections[s], sections[*partner]}});
    }
  }
  if (segments.empty()) return {};

  // Groups of segments joined through their shared rungs.
  std::vector<std::vector<std::size_t>> group_segments, group_rungs;
  // When both rungs touch the same sections and there are at least two segments, segments 0 and 1
  // form one group with both rungs, and no search is made.
  const bool ring_with_two_rungs = rungs.size() == 2 && rung_sections[0] == rung_sections[1] && segments.size() >= 2;
  if (ring_with_two_rungs) {
    group_segments.push_back({0, 1});
    group_rungs.push_back({0, 1});
  } else {
    // Depth-first search over the rungs. Only a rung with exactly two segments links them, so a
    // search starts and continues only from such rungs; a rung with one segment is never part of a
    // group's rungs. Each segment belongs to the first group that reaches it.
    std::vector<char> grouped(segments.size(), 0), visited(rungs.size(), 0);
    for (std::size_t r = 0; r < rungs.size(); ++r) {
      if (rung_segments[r].size() != 2 || visited[r]) continue;
      group_segments.emplace_back();
      group_rungs.emplace_back();
      std::vector<std::size_t> stack{r};
      while (!stack.empty()) {
        std::size_t rung = stack.back();
        stack.pop_back();
        if (visited[rung]) continue;
        visited[rung] = 1;
        group_rungs.back().push_back(rung);
        for (std::size_t segment : rung_segments[rung]) {
          if (!grouped[segment]) {
            grouped[segment] = 1;
            group_segments.back().push_back(segment);
          }
          // Every rung is scanned for each segment, so one group costs about rungs × segments
          // checks.
          for (std::size_t other = 0; other < rungs.size(); ++other) {
            if (visited[other] || rung_segments[other].size() != 2) continue;
            const auto& theirs = rung_segments[other];
            if (std::find(theirs.begin(), theirs.end(), segment) != theirs.end()) stack.push_back(other);
          }
        }
      }
    }
    for (std::size_t segment = 0; segment < segments.size(); ++segment) {
      if (grouped[segment]) continue;
      // A segment joined to nothing keeps no rung: the satin's own rungs do.
      group_segments.push_back({segment});
      group_rungs.emplace_back();
    }
  }

  std::vector<SatinLines> satins;
  for (std::size_t g = 0; g < group_segments.size(); ++g) {
    std::vector<geos::Geometry> lines;
    for (std::size_t segment : group_segments[g]) {
      for (const auto& line : segments[segment].lines) {
        if (line.size() >= 2) lines.push_back(line_of(line));
      }
    }
    // line_merge joins the group's rails end to end. A group that does not merge into exactly two
    // lines is dropped.
    geos::Geometry merged = ensure_multi_line_string(geos::Geometry::multi_line_string(std::move(lines)).line_merge());
    if (merged.num_geometries() != 2) continue;
    const auto members = merged.members();
    std::vector<Point> rail1 = line_string_to_point_list(members[0]);
    std::vector<Point> rail2 = line_string_to_point_list(members[1]);
    Polyline p1(rail1), p2(rail2);
    double same = 0, opposite = 0;
    // Distances at ten matching fractions, 0 to 0.9, are summed both with rail2 in the same
    // direction and with it reversed. If the reversed pairing is closer, the rails run opposite
    // ways and rail1 is reversed.
    for (int i = 0; i < 10; ++i) {
      const double f = i / 10.0;
      same += p1.interpolate(f * p1.length()).distance(p2.interpolate(f * p2.length()));
      opposite += p1.interpolate(f * p1.length()).distance(p2.interpolate((1 - f) * p2.length()));
    }
    if (same > opposite) std::reverse(rail1.begin(), rail1.end());
    SatinLines satin{{rail1, rail2}, {}};
    geos::Geometry rail1_line = line_of(rail1), rail2_line = line_of(rail2);
    for (std::size_t r : group_rungs[g]) {
      // A rung within 1.0 of rail1's start is left out.
      if (rung_lines[r].distance(geos::Geometry::point(rail1.front().x, rail1.front().y)) < 1.0) continue;
      // A half rung or a bridge that became one reaches only one rail; as a
      // rung of the satin it would make the column invalid.
      if (rung_lines[r].distance(rail1_line) > FILL_TO_SATIN_TOUCH ||
          rung_lines[r].distance(rail2_line) > FILL_TO_SATIN_TOUCH) {
        continue;
      }
      satin.rungs.push_back(rungs[r]);
    }
    satins.push_back(std::move(satin));
  }
  return satins;
}

}  // namespace velunda
