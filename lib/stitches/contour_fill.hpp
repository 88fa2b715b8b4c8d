// Contour fill: the outline offset inwards again and again by the row
// spacing (holes grown outwards by the same amount) until nothing is left,
// the rings joined into one continuous path, and the path sewn as running
// stitch. Three ways to join the rings: inner to outer (each ring dives into
// its inner rings at the nearest place and is finished on the way back
// out), a single spiral from the outside in, and a double spiral that goes
// in on every other ring and comes back out on the others.
//
// Lengths are user units. Long loops poll check_stop_flag.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geos/geometry.hpp"
#include "utils/point.hpp"

namespace velunda {

enum class ContourStrategy { InnerToOuter = 0, SingleSpiral = 1, DoubleSpiral = 2 };

// The offset rings, parent -> children. Node 0 is the root (the outline);
// the others follow in order of creation. A "node" ring contains the rings
// offset inside it and the holes that lie inside it; a grown hole contains
// the smaller hole rings it grew from.
struct ContourTree {
  enum class Type { Node, Hole };
  struct Ring {
    Type type = Type::Node;
    std::optional<std::size_t> parent;
    std::vector<std::size_t> children;  // in order of the edges' creation
    std::vector<Point> ring;            // closed
  };
  std::vector<Ring> nodes;
};

// The offset tree of a polygon. The join style is GEOS's code (1 round,
// 2 mitre, 3 bevel). With `clockwise`, every ring runs clockwise as seen on
// the page (SVG's y axis points down), else counter-clockwise.
ContourTree offset_polygon(const geos::GeometryView& polygon, double offset, int join_style, bool clockwise);

struct ContourStitchParams {
  double stitch_length = 3.0;
  double tolerance = 0.2;
  std::optional<Point> starting_point;
  bool random = false;
  double jitter = 0.0;
  std::string seed;
};

std::vector<Point> inner_to_outer(ContourTree& tree, const geos::GeometryView& polygon, double offset,
                                  double smoothness, bool avoid_self_crossing, const ContourStitchParams& params);
std::vector<Point> single_spiral(const ContourTree& tree, const ContourStitchParams& params);
std::vector<Point> double_spiral(const ContourTree& tree, const ContourStitchParams& params);

// Whether a spiral can sew every ring of the tree: the rings form one chain
// of fill rings, each inside the one before. Holes (their grown rings would
// be blended into the fill rings, across the hole) and shapes whose offsets
// split into parts (a spiral follows only one part) do not.
bool spiral_fits(const ContourTree& tree);

// The stitches of a single or double spiral, with one lap of the outline
// (before the single spiral, after the double one) that covers the edge the
// turns leave bare, when that sews the whole shape: the tree fits a spiral,
// has at least two rings, and the blended turns stay within half an offset
// of the polygon. Nothing otherwise; the caller sews the shape inner to
// outer instead.
std::optional<std::vector<Point>> spiral_stitches(const ContourTree& tree, const geos::GeometryView& polygon,
                                                  double offset, bool double_spiral,
                                                  const ContourStitchParams& params);

// The rings from the root inwards, following the only child or the child
// whose ring's centroid is nearest to the current ring's.
std::vector<std::vector<Point>> spiral_rings(const ContourTree& tree);
// One spiral through the rings, each ring blending into the next in one turn.
std::vector<Point> make_spiral(const std::vector<std::vector<Point>>& rings, double stitch_length,
                               const std::optional<Point>& start);
// Inwards on the rings at even positions, back out on the odd ones.
std::vector<Point> make_fermat_spiral(const std::vector<std::vector<Point>>& rings, double stitch_length,
                                      const std::optional<Point>& start);

}  // namespace velunda
