// Breaking a fill outline apart into clean polygons: pieces from
// self-crossing or badly nested subpaths, overlapping pieces combined, and
// the pieces grouped into outer polygons with their holes.
//
// Coordinates are user units; subpaths are closed implicitly.
#pragma once

#include <vector>

#include "geos/geometry.hpp"
#include "utils/point.hpp"

namespace velunda {

// Pieces and groups smaller than this (square user units) are dropped.
inline constexpr double BREAK_APART_MIN_AREA = 5.0;

// One outer polygon and the pieces that are its holes.
struct PolygonGroup {
  geos::Geometry outer;
  std::vector<geos::Geometry> holes;
};

// True when the subpaths already form a clean fill: the polygon with the
// largest subpath as exterior and every other as a hole is valid, and no
// subpath outlines an area of BREAK_APART_MIN_AREA or less. A subpath that
// cannot form a ring makes the outline not clean.
bool is_clean_fill_outline(const std::vector<std::vector<Point>>& subpaths);

// One piece per area that a subpath of at least 3 points outlines: a ring
// that crosses itself gives the faces of its noded linework, any other ring
// its polygon repaired. Subpaths with non-finite points are skipped.
std::vector<geos::Geometry> break_apart_paths(const std::vector<std::vector<Point>>& subpaths);

// While two pieces overlap and their symmetric difference falls into
// several polygons, both are replaced by those polygons: the overlap
// becomes empty.
std::vector<geos::Geometry> combine_overlapping_polygons(std::vector<geos::Geometry> pieces);

// Groups the pieces, largest first, into outer polygons with the pieces they
// contain as holes (a piece inside a hole starts a group of its own). Pieces
// below BREAK_APART_MIN_AREA are dropped. Holes are shrunk a little so that
// they do not touch their outer polygon.
std::vector<PolygonGroup> recombine_polygons(std::vector<geos::Geometry> pieces);

// The whole repair: pieces, optionally combined, then grouped.
std::vector<PolygonGroup> break_apart(const std::vector<std::vector<Point>>& subpaths, bool combine_overlapping);

}  // namespace velunda
