#include "stitches/fill_to_satin.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "exceptions.hpp"
#include "stitches/polyline.hpp"
#include "utils/geometry.hpp"

namespace velunda {

namespace {

geos::Geometry line_of(const std::vector<Point>& points) {
  return geos::Geometry::line_string(point_list_to_coordinate_list(points));
}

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
      if (at > 1e-9 && at < measured.length() - 1e-9) cuts.push_back(at);
    }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end(), [](double a, double b) { return b - a < 1e-9; }), cuts.end());
  std::vector<std::vector<Point>> pieces;
  double from = 0;
  for (double cut : cuts) {
    pieces.push_back(measured.substring(from, cut));
    from = cut;
  }
  pieces.push_back(measured.substring(from, measured.length()));
  if (pieces.size() > 1) {
    std::vector<Point> joined = pieces.back();
    joined.insert(joined.end(), pieces.front().begin() + 1, pieces.front().end());
    pieces.back() = std::move(joined);
    pieces.erase(pieces.begin());
  }
  return pieces;
}

}  // namespace

std::vector<SatinLines> fill_polygon_to_satins(const geos::GeometryView& polygon,
                                               const std::vector<std::vector<Point>>& candidate_rungs,
                                               bool skip_end_section) {
  geos::Geometry outline_lines = ensure_multi_line_string(polygon.boundary(), 1);
  if (outline_lines.is_empty()) return {};

  // Rungs: lines across the outline exactly twice that cross no other.
  std::vector<std::vector<Point>> candidates;
  std::vector<geos::Geometry> candidate_lines;
  for (const auto& line : candidate_rungs) {
    if (line.size() < 2) continue;
    geos::Geometry rung = line_of(line);
    if (point_count(rung.intersection(outline_lines)) != 2) continue;
    candidates.push_back(line);
    candidate_lines.push_back(std::move(rung));
  }
  std::vector<char> crossed(candidates.size(), 0);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (std::size_t j = i + 1; j < candidates.size(); ++j) {
      geos::Geometry meeting = candidate_lines[i].intersection(candidate_lines[j]);
      if (!meeting.is_empty() && polygon.intersects(meeting)) crossed[i] = crossed[j] = 1;
    }
  }
  std::vector<std::vector<Point>> rungs;
  std::vector<geos::Geometry> rung_lines;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (crossed[i]) continue;
    rungs.push_back(candidates[i]);
    rung_lines.push_back(candidate_lines[i]);
  }
  if (rungs.empty()) return {};

  std::vector<std::vector<Point>> sections;
  for (const geos::GeometryView& member : outline_lines.members()) {
    check_stop_flag();
    for (auto& piece : cut_outline(line_string_to_point_list(member), rung_lines)) {
      if (piece.size() >= 2) sections.push_back(std::move(piece));
    }
  }
  std::vector<geos::Geometry> section_lines;
  for (const auto& section : sections) section_lines.push_back(line_of(section));
  std::vector<std::vector<std::size_t>> section_rungs(sections.size()), rung_sections(rungs.size());
  for (std::size_t s = 0; s < sections.size(); ++s) {
    for (std::size_t r = 0; r < rungs.size(); ++r) {
      if (section_lines[s].distance(rung_lines[r]) < FILL_TO_SATIN_TOUCH) {
        section_rungs[s].push_back(r);
        rung_sections[r].push_back(s);
      }
    }
  }

  // A ring crossed once on both of its boundaries.
  if (sections.size() == 2 && section_lines[0].distance(section_lines[1]) > 0) {
    return {SatinLines{{sections[0], sections[1]}, {rungs[0]}}};
  }

  std::vector<Segment> segments;
  std::vector<std::vector<std::size_t>> rung_segments(rungs.size());
  std::vector<char> used(sections.size(), 0);
  for (std::size_t s = 0; s < sections.size(); ++s) {
    if (used[s]) continue;
    const auto& bordering = section_rungs[s];
    if (bordering.size() == 1) {
      if (skip_end_section && rungs.size() > 1) continue;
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
        const bool side = beside.intersects(section_lines[s]);
        for (std::size_t other : partners) {
          if (!used[other] && beside.intersects(section_lines[other]) == side) {
            partner = other;
            break;
          }
        }
      }
      if (!partner) continue;
      used[s] = used[*partner] = 1;
      for (std::size_t r : bordering) rung_segments[r].push_back(segments.size());
      segments.push_back({{sections[s], sections[*partner]}});
    }
  }
  if (segments.empty()) return {};

  // Groups of segments joined through their shared rungs.
  std::vector<std::vector<std::size_t>> group_segments, group_rungs;
  const bool ring_with_two_rungs = rungs.size() == 2 && rung_sections[0] == rung_sections[1] && segments.size() >= 2;
  if (ring_with_two_rungs) {
    group_segments.push_back({0, 1});
    group_rungs.push_back({0, 1});
  } else {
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
    geos::Geometry merged = ensure_multi_line_string(geos::Geometry::multi_line_string(std::move(lines)).line_merge());
    if (merged.num_geometries() != 2) continue;
    const auto members = merged.members();
    std::vector<Point> rail1 = line_string_to_point_list(members[0]);
    std::vector<Point> rail2 = line_string_to_point_list(members[1]);
    Polyline p1(rail1), p2(rail2);
    double same = 0, opposite = 0;
    for (int i = 0; i < 10; ++i) {
      const double f = i / 10.0;
      same += p1.interpolate(f * p1.length()).distance(p2.interpolate(f * p2.length()));
      opposite += p1.interpolate(f * p1.length()).distance(p2.interpolate((1 - f) * p2.length()));
    }
    if (same > opposite) std::reverse(rail1.begin(), rail1.end());
    SatinLines satin{{rail1, rail2}, {}};
    for (std::size_t r : group_rungs[g]) {
      if (rung_lines[r].distance(geos::Geometry::point(rail1.front().x, rail1.front().y)) < 1.0) continue;
      satin.rungs.push_back(rungs[r]);
    }
    satins.push_back(std::move(satin));
  }
  return satins;
}

}  // namespace velunda
