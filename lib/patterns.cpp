/*
 * Applies pattern marker geometry to stitch groups in place: fill shapes remove stitches that lie
 * inside them, and stroke lines insert extra needle points where stitch segments cross them.
 * apply_patterns fetches a node's pattern markers and runs every fill shape, then every stroke,
 * over all groups, so the strokes see the stitches that the fills left.
 * get_patterns_cache_key_data writes the same markers as WKT in that same order, so a change to
 * any marker shape changes the key data.
 */
#include "patterns.hpp"

#include <algorithm>

#include "geos/prepared.hpp"
#include "marker.hpp"

namespace velunda {

namespace {

// Stitches with these tags survive even inside a fill pattern: row starts and ends, auto-fill
// stitches other than the top layer, auto-fill travel, and satin stitches other than split
// stitches.
bool keeps_inside_fill_pattern(const Stitch& s) {
  return s.has_tag("fill_row_start") || s.has_tag("fill_row_end") ||
         (s.has_tag("auto_fill") && !s.has_tag("auto_fill_top")) || s.has_tag("auto_fill_travel") ||
         (s.has_tag("satin_column") && !s.has_tag("satin_split_stitch"));
}

void apply_fill_pattern(std::vector<StitchGroup>& groups, const geos::Geometry& shape) {
  // The prepared geometry is built once per shape, so all the point-in-shape tests across every
  // group reuse it.
  geos::PreparedGeometry prepared(shape.clone());
  for (auto& group : groups) {
    std::vector<Stitch> kept;
    kept.reserve(group.stitches.size());
    std::size_t n = group.stitches.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Stitch& s = group.stitches[i];
      // The first and last stitch of each group are always kept, so the group still starts and
      // ends where it did. Any other stitch is dropped only when none of its tags keep it and the
      // shape contains it.
      bool keep = i == 0 || i + 1 == n || keeps_inside_fill_pattern(s) ||
                  !prepared.contains(geos::Geometry::point(s.x, s.y));
      if (keep) kept.push_back(s);
    }
    // A one-stitch group keeps its single stitch, because i == 0 holds for it.
    group.stitches = std::move(kept);
  }
}

void apply_stroke_pattern(std::vector<StitchGroup>& groups, const geos::Geometry& lines) {
  for (auto& group : groups) {
    // Groups of fewer than two stitches have no segment to cross and are left untouched.
    if (group.stitches.size() < 2) continue;
    std::vector<Stitch> out;
    out.reserve(group.stitches.size());
    for (std::size_t i = 0; i + 1 < group.stitches.size(); ++i) {
      const Stitch& a = group.stitches[i];
      const Stitch& b = group.stitches[i + 1];
      out.push_back(a);
      // A zero-length segment has no line to intersect, and a has already been copied.
      if (a.x == b.x && a.y == b.y) continue;
      geos::Geometry segment = geos::Geometry::line_string({{a.x, a.y}, {b.x, b.y}});
      if (!segment.intersects(lines)) continue;
      geos::Geometry crossing = segment.intersection(lines);
      std::vector<Point> points;
      auto type = crossing.type();
      if (type == geos::GeometryType::Point) {
        auto c = crossing.coord();
        points.push_back({c.x, c.y});
      } else if (type == geos::GeometryType::MultiPoint) {
        for (std::size_t k = 0; k < crossing.num_geometries(); ++k) {
          auto c = crossing.member(k).coord();
          points.push_back({c.x, c.y});
        }
      } else {
        continue;  // only point crossings count
      }
      Point start = a.position();
      // Crossings are ordered by their distance from a, so the new points follow the stitch
      // direction. For example, a segment from (0,0) to (10,0) that crosses lines at x=7 and x=3
      // gets a point at 3 first and then one at 7.
      std::sort(points.begin(), points.end(),
                [&start](const Point& p, const Point& q) { return start.distance(p) < start.distance(q); });
      for (const auto& p : points) {
        Stitch s(p);
        // The new stitches are built from the crossing point and are tagged as pattern points.
        s.add_tag("pattern_point");
        out.push_back(std::move(s));
      }
    }
    // The loop copies each stitch except the last as a segment start, so the last stitch is
    // appended here.
    out.push_back(group.stitches.back());
    group.stitches = std::move(out);
  }
}

}  // namespace

void apply_patterns(std::vector<StitchGroup>& stitch_groups, host::Element node) {
  MarkerElements patterns = get_marker_elements(node, "pattern");
  for (const auto& shape : patterns.fill) apply_fill_pattern(stitch_groups, shape);
  for (const auto& lines : patterns.stroke) apply_stroke_pattern(stitch_groups, lines);
}

std::vector<std::string> get_patterns_cache_key_data(host::Element node) {
  MarkerElements patterns = get_marker_elements(node, "pattern");
  std::vector<std::string> data;
  for (const auto& g : patterns.fill) data.push_back(g.to_wkt());
  for (const auto& g : patterns.stroke) data.push_back(g.to_wkt());
  return data;
}

}  // namespace velunda
