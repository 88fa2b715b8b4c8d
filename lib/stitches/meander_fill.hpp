// Meander fill: one long wandering line that never crosses itself, in the
// style of a repeating tile. The tile's line pieces are laid over the shape
// on a lattice; the pieces inside form a graph; a path from a start node to
// an end node grows by replacing one of its edges (or two consecutive ones)
// with a detour through nodes not yet visited, until no detour is left. The
// path is smoothed, sewn as running or zig-zag stitch, optionally clipped,
// bean-stitched and repeated.
//
// Lengths are user units, angles radians.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geos/geometry.hpp"
#include "graph/graph.hpp"
#include "stitch_plan/stitch.hpp"
#include "utils/point.hpp"
#include "utils/prng.hpp"
#include "utils/units.hpp"

namespace velunda {

using MeanderGraph = graph::Graph<Point, graph::NoAttributes, graph::NoAttributes, graph::XYHash>;

// A tile's line pieces and repeat vectors, centred on the origin.
struct TilePattern {
  std::vector<std::pair<Point, Point>> lines;
  Point shift0;
  Point shift1;
};

// The tile laid over the shape: pieces scaled by (sx, sy), rotated by the
// angle, repeated by the shifts around the shape's centre, their ends
// rounded to whole user units so that neighbouring tiles meet; the pieces
// inside the shape are the edges. Nodes of degree 0 or 1 are removed until
// none is left.
MeanderGraph tile_graph(const TilePattern& tile, const geos::GeometryView& shape, std::pair<double, double> scale,
                        double angle);

// Joins the components by their nearest node pairs, cheapest first.
void ensure_connected(MeanderGraph& graph);

// The path's points, from the start node to the end node.
std::vector<Point> generate_meander_path(MeanderGraph graph, const Point& start, const Point& end,
                                         UniformFloats& rng);

// The graph nodes nearest to the starting and ending points (distinct when
// the graph has two nodes or more). Without a starting point, the first
// point of the exterior; without an ending point, the exterior point half
// way round from the start.
std::pair<Point, Point> meander_end_nodes(const MeanderGraph& graph, const geos::GeometryView& polygon,
                                          std::optional<Point> starting_point, std::optional<Point> ending_point);

struct MeanderStitchParams {
  double smoothness = 0.0;
  double zigzag_spacing = 0.0;
  double zigzag_width = 3.0 * PIXELS_PER_MM;
  double running_stitch_length = 2.5 * PIXELS_PER_MM;
  double running_stitch_tolerance = 0.2 * PIXELS_PER_MM;
  bool clip = false;
  std::vector<long long> bean_stitch_repeats{0};
  long long repeats = 1;
};

// Smoothing, running or zig-zag stitch, clipping to the unexpanded polygon,
// bean stitch and repeats.
std::vector<Stitch> meander_post_process(const std::vector<Point>& points, const geos::GeometryView& unexpanded,
                                         const MeanderStitchParams& params);

}  // namespace velunda
