/*
 * Turns closed subpaths into polygons grouped with their holes. Each subpath is first closed into
 * a ring: a simple ring becomes one polygon, and a self-crossing one is split into the faces it
 * encloses. Optionally, overlapping pieces are then replaced by their symmetric difference until
 * no overlap is left. Finally the pieces are ordered by area, and each piece that is not already a
 * hole takes the smaller pieces it contains as its holes. is_clean_fill_outline separately asks
 * whether the subpaths already form one valid polygon with holes.
 */
#include "stitches/break_apart.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "utils/geometry.hpp"

namespace velunda {

namespace {

// Nothing comes back for fewer than three points or a non-finite coordinate. An open ring gets its
// first coordinate appended, and under four coordinates is rejected; for example, three points
// whose last equals the first stay at 3.
std::optional<std::vector<geos::Coord>> closed_ring(const std::vector<Point>& subpath) {
  if (subpath.size() < 3) return std::nullopt;
  std::vector<geos::Coord> coords;
  coords.reserve(subpath.size() + 1);
  for (const Point& p : subpath) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    coords.push_back({p.x, p.y});
  }
  if (coords.front() != coords.back()) coords.push_back(coords.front());
  if (coords.size() < 4) return std::nullopt;
  return coords;
}

// Shoelace sum over consecutive coordinates of a closed ring. For the square
// (0,0),(1,0),(1,1),(0,1),(0,0), twice is 2, so the area is 1.
double ring_area(const std::vector<geos::Coord>& ring) {
  double twice = 0.0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) twice += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
  return std::abs(twice) / 2.0;
}

// Inclusive bounds test, so boxes that only touch count as meeting; it is a cheap filter before
// the GEOS predicates.
bool boxes_meet(const geos::Bounds& a, const geos::Bounds& b) {
  return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
}

bool box_inside(const geos::Bounds& inner, const geos::Bounds& outer) {
  return inner.minx >= outer.minx && inner.maxx <= outer.maxx && inner.miny >= outer.miny && inner.maxy <= outer.maxy;
}

// Empty members of the multipolygon are skipped.
void append_polygons(const geos::GeometryView& geometry, std::vector<geos::Geometry>& out) {
  geos::Geometry polygons = ensure_multi_polygon(geometry);
  for (geos::Geometry& polygon : polygons.geometries()) {
    if (!polygon.is_empty()) out.push_back(std::move(polygon));
  }
}

}  // namespace

// The largest ring is taken as the exterior and the rest as holes. Even the smallest ring must
// exceed BREAK_APART_MIN_AREA, and a GEOS error counts as not clean.
bool is_clean_fill_outline(const std::vector<std::vector<Point>>& subpaths) {
  std::vector<std::vector<geos::Coord>> rings;
  for (const auto& subpath : subpaths) {
    auto ring = closed_ring(subpath);
    if (!ring) return false;
    rings.push_back(std::move(*ring));
  }
  if (rings.empty()) return false;
  // A stable sort keeps input order among rings of equal area.
  std::stable_sort(rings.begin(), rings.end(), [](const auto& a, const auto& b) { return ring_area(a) > ring_area(b); });
  if (!(ring_area(rings.back()) > BREAK_APART_MIN_AREA)) return false;
  try {
    std::vector<std::vector<geos::Coord>> holes(rings.begin() + 1, rings.end());
    return geos::Geometry::polygon(rings.front(), holes).is_valid();
  } catch (const geos::GeosError&) {
    return false;
  }
}

std::vector<geos::Geometry> break_apart_paths(const std::vector<std::vector<Point>>& subpaths) {
  std::vector<geos::Geometry> pieces;
  for (const auto& subpath : subpaths) {
    auto ring = closed_ring(subpath);
    if (!ring) continue;
    geos::Geometry line = geos::Geometry::line_string(*ring);
    if (line.is_simple()) {
      // A simple ring outlines one polygon; repairing only drops a ring
      // that encloses no area.
      append_polygons(geos::Geometry::polygon(*ring).make_valid(), pieces);
    } else {
      // The union nodes the line at its self-crossings, so polygonize can return each enclosed
      // face.
      append_polygons(line.unary_union().polygonize(), pieces);
    }
  }
  return pieces;
}

std::vector<geos::Geometry> combine_overlapping_polygons(std::vector<geos::Geometry> pieces) {
  std::vector<geos::Bounds> boxes;
  boxes.reserve(pieces.size());
  for (const auto& piece : pieces) boxes.push_back(piece.bounds());
  // Each replacement removes an overlap, so the search restarts until no
  // pair is left to combine.
  for (bool replaced = true; replaced;) {
    replaced = false;
    for (std::size_t i = 0; i < pieces.size() && !replaced; ++i) {
      for (std::size_t j = 0; j < pieces.size() && !replaced; ++j) {
        // Both orders of each pair are visited. The box test skips the GEOS overlap check for
        // pieces that cannot meet.
        if (i == j || !boxes_meet(boxes[i], boxes[j]) || !pieces[i].overlaps(pieces[j])) continue;
        geos::Geometry difference = pieces[i].symmetric_difference(pieces[j]);
        // Only a multipolygon difference replaces the pair; any other result leaves both pieces as
        // they are.
        if (difference.type() != geos::GeometryType::MultiPolygon) continue;
        std::vector<geos::Geometry> parts;
        append_polygons(difference, parts);
        // The higher index is erased first so the lower one still points at the right piece.
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(std::max(i, j)));
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(std::min(i, j)));
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(std::max(i, j)));
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(std::min(i, j)));
        for (geos::Geometry& part : parts) {
          boxes.push_back(part.bounds());
          pieces.push_back(std::move(part));
        }
        replaced = true;
      }
    }
  }
  return pieces;
}

// Pieces under BREAK_APART_MIN_AREA are dropped before grouping.
std::vector<PolygonGroup> recombine_polygons(std::vector<geos::Geometry> pieces) {
  std::vector<std::pair<double, geos::Geometry>> by_area;
  for (auto& piece : pieces) {
    double area = piece.area();
    if (area >= BREAK_APART_MIN_AREA) by_area.emplace_back(area, std::move(piece));
  }
  std::stable_sort(by_area.begin(), by_area.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<geos::Bounds> boxes;
  for (const auto& [area, piece] : by_area) boxes.push_back(piece.bounds());

  std::vector<bool> is_hole(by_area.size(), false);
  std::vector<PolygonGroup> groups;
  for (std::size_t i = 0; i < by_area.size(); ++i) {
    // A piece already taken as a hole does not start a group.
    if (is_hole[i]) continue;
    const geos::Geometry& outer = by_area[i].second;
    std::vector<std::size_t> hole_indices;
    for (std::size_t j = 0; j < by_area.size(); ++j) {
      if (j == i || is_hole[j] || !box_inside(boxes[j], boxes[i])) continue;
      const geos::Geometry& candidate = by_area[j].second;
      if (!outer.contains(candidate)) continue;
      // A candidate inside or touching a hole already chosen is not taken. It stays unmarked, so
      // it later starts its own group, like an island inside a hole.
      bool nested = std::any_of(hole_indices.begin(), hole_indices.end(), [&](std::size_t h) {
        const geos::Geometry& hole = by_area[h].second;
        return boxes_meet(boxes[h], boxes[j]) && (hole.contains(candidate) || hole.touches(candidate));
      });
      if (nested) continue;
      is_hole[j] = true;
      hole_indices.push_back(j);
    }
    PolygonGroup group{outer.clone(), {}};
    for (std::size_t h : hole_indices) {
      const geos::Geometry& hole = by_area[h].second;
      // Each hole is shrunk by 0.01 units. If that does not leave one non-empty polygon, the
      // unshrunk hole is used.
      geos::Geometry shrunk = hole.buffer(-0.01);
      if (shrunk.type() == geos::GeometryType::Polygon && !shrunk.is_empty()) {
        group.holes.push_back(std::move(shrunk));
      } else {
        group.holes.push_back(hole.clone());
      }
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// Pieces are built, optionally combined, then grouped, in that order.
std::vector<PolygonGroup> break_apart(const std::vector<std::vector<Point>>& subpaths, bool combine_overlapping) {
  std::vector<geos::Geometry> pieces = break_apart_paths(subpaths);
  if (combine_overlapping) pieces = combine_overlapping_polygons(std::move(pieces));
  return recombine_polygons(std::move(pieces));
}

}  // namespace velunda
