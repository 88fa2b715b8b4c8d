// Auto-fill: one polygon (holes allowed) sewn as a single continuous stitch
// list of fill rows joined by travel stitches, without jumps.
//
// The rows of the grating cut the polygon into segments ending on its
// outlines. The fill stitch graph joins them with the outline pieces between
// their ends (every other piece doubled) and is made Eulerian; a stack walk
// that prefers segments gives the lawn-mower order of rows. The outline
// steps between rows become travel, routed through the travel graph: along
// the outline or, with underpath, across a grid inside the shape that never
// runs parallel to the rows and avoids rows already sewn.
//
// The graph machinery below is shared with the fills that feed it segments
// of their own (guided, circular, linear gradient, tartan).
//
// Lengths are user units, angles radians. Long loops poll check_stop_flag.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geos/geometry.hpp"
#include "graph/graph.hpp"
#include "stitch_plan/stitch.hpp"
#include "stitches/fill_geometry.hpp"
#include "stitches/segment_index.hpp"
#include "utils/point.hpp"
#include "utils/units.hpp"

namespace velunda {

inline constexpr std::string_view AUTO_FILL_TRAVEL_TAG = "auto_fill_travel";

// The shape is too small for an interior travel grid.
class NoGratingsError : public std::runtime_error {
 public:
  NoGratingsError() : std::runtime_error("no travel grid fits into the shape") {}
};

// Node attributes: the outline a node lies on (0 the exterior, 1 and up the
// holes; absent for interior travel-grid nodes) and its distance along it.
struct FillNodeData {
  std::optional<int> outline;
  double projection = 0.0;
};

// Edge attributes. Segments carry their geometry and the travel edges that
// cross them; outline pieces their outline and cyclic position; travel
// graph edges their weight (absent: 1).
struct FillEdgeData {
  std::vector<Point> geometry;
  std::vector<graph::EdgeTriple<Point>> underpath_edges;
  std::optional<int> outline;
  std::optional<int> index;
  std::optional<double> weight;
};

using FillGraph = graph::MultiGraph<Point, FillNodeData, FillEdgeData, graph::XYHash>;

// One step of a stitch path.
struct PathEdge {
  Point a;
  Point b;
  std::string key;

  // Keys beginning with "outline", "extra" or "initial".
  bool is_outline() const;
  // Keys beginning with "segment".
  bool is_segment() const;
  // The same two nodes, in either order, under the same key.
  bool operator==(const PathEdge& other) const;
};

// A polygon with what the routing asks of it many times, computed once: its
// outlines (exterior first, then the holes in GEOS order) with an index for
// nearest-outline queries, and a clamp for travel paths.
class FillPolygon {
 public:
  // A polygon, or a multipolygon of one member.
  explicit FillPolygon(const geos::GeometryView& polygon);

  struct Location {
    int outline = 0;
    double projection = 0.0;  // distance along the outline from its first coordinate
    Point point;              // the nearest point on that outline
  };

  const geos::Geometry& polygon() const { return polygon_; }
  const std::vector<std::vector<Point>>& outlines() const { return outlines_; }
  // The nearest outline (the first on a tie) and the nearest point on it.
  Location locate(const Point& p) const;
  int which_outline(const Point& p) const { return locate(p).outline; }
  double project(const Point& p, int outline) const;
  const PolygonClamp& clamp() const { return clamp_; }

 private:
  geos::Geometry polygon_;
  std::vector<std::vector<Point>> outlines_;
  std::vector<std::vector<double>> cumulative_;
  std::vector<std::pair<int, int>> owner_;  // per indexed segment: (outline, position)
  SegmentIndex index_;
  PolygonClamp clamp_;
};

// The polygon's outline index of a point and its distance along that
// outline (building the outlines for this one question).
int which_outline(const geos::GeometryView& polygon, const Point& point);
double project(const geos::GeometryView& polygon, const Point& point, int outline);

struct AutoFillParams {
  double angle = 0.0;
  double row_spacing = 0.25 * PIXELS_PER_MM;
  std::optional<double> end_row_spacing;
  double max_stitch_length = 3.0 * PIXELS_PER_MM;
  double running_stitch_length = 2.5 * PIXELS_PER_MM;
  double running_stitch_tolerance = 0.2 * PIXELS_PER_MM;
  double staggers = 4.0;
  bool skip_last = false;
  std::optional<Point> starting_point;
  std::optional<Point> ending_point;
  bool underpath = true;
  int gap_fill_rows = 0;
  bool random_stitch_length = false;
  double random_stitch_length_jitter = 0.0;  // a fraction
  std::string random_seed;
  std::pair<double, double> pull_compensation_px{0.0, 0.0};
  std::pair<double, double> pull_compensation_percent{0.0, 0.0};  // fractions
};

// The whole fill of one polygon (or a multipolygon of one member). A polygon
// too small for any row gives running stitch around its exterior (untagged
// stitches). An empty polygon gives nothing. std::invalid_argument for a row
// spacing or maximum stitch length that is not a positive number, non-finite
// coordinates, or a shape that is neither. A fill stitch graph that is not
// connected (only possible for an invalid polygon) fails with
// graph::NotConnected.
std::vector<Stitch> auto_fill(const geos::GeometryView& polygon, const AutoFillParams& params);

// The polygon grown so that every row reaches further by the pull
// compensation (fixed lengths px, and fractions of the row length pct, for
// the start and the end side), smoothed.
geos::Geometry pull_compensated_polygon(const geos::GeometryView& polygon, double angle, double spacing,
                                        std::pair<double, double> px, std::pair<double, double> pct);

// ---- the fill stitch graph

// Segments are coordinate lists whose first and last entries lie on the
// polygon's outlines. Starting and ending points are inserted as nodes.
FillGraph build_fill_stitch_graph(const FillPolygon& polygon, const std::vector<std::vector<Point>>& segments,
                                  std::optional<Point> starting_point = std::nullopt,
                                  std::optional<Point> ending_point = std::nullopt);
// Joins the nodes of each outline in order of projection by "outline"
// edges, closing the loop; with duplicate_every_other, the even-numbered
// pieces again under "extra".
void add_edges_between_outline_nodes(FillGraph& graph, bool duplicate_every_other = true);
// Inserts the point of the nearest outline nearest to `point` as a node.
void insert_node(FillGraph& graph, const FillPolygon& polygon, const Point& point);
// Adds copies of existing edges (keys "segment-k", "outline-k", "extra-k",
// "initial-k") until every degree is even. graph::NotConnected for a graph
// that is not connected.
void graph_make_valid(FillGraph& graph);

// ---- the travel graph

struct TravelEdge {
  Point a;
  Point b;
};
struct TravelGrid {
  std::vector<Point> boundary_points;
  std::vector<TravelEdge> edges;
};

// The interior travel grid at the fill angle: two diagonal gratings cut at
// their crossings, and cross lines perpendicular to the rows cut where the
// first diagonal crosses them. NoGratingsError when a diagonal grating is
// empty.
TravelGrid build_travel_edges(const geos::GeometryView& polygon, double angle);
// Every node of the fill stitch graph, outline nodes (the travel grid's
// boundary points with underpath, else every user unit along the outlines)
// joined along the outlines, and with underpath the weighted interior grid.
// Records on every segment of the fill stitch graph the travel edges that
// cross it (underpath_edges).
FillGraph build_travel_graph(FillGraph& fill_graph, const FillPolygon& polygon, double angle, bool underpath);

// ---- the path

std::vector<PathEdge> find_stitch_path(const FillGraph& fill_graph, const FillGraph& travel_graph,
                                       std::optional<Point> starting_point, std::optional<Point> ending_point,
                                       bool underpath);
// Drops travel that returns to a node already reached since the last row.
std::vector<PathEdge> remove_loops(const std::vector<PathEdge>& path);
// Adds `rows` extra rows after the last row of each section of more than 3
// rows (nothing for rows <= 0).
std::vector<PathEdge> fill_gaps(const std::vector<PathEdge>& path, int rows);
// Every run of steps between rows becomes one step to the next row's start:
// "outline" when the fill stitch graph joins its ends, else "collapsed".
std::vector<PathEdge> collapse_sequential_outline_edges(const std::vector<PathEdge>& path,
                                                        const FillGraph& fill_graph);

// ---- stitches

// The rows of the path sewn with stitch_row, the steps between them with
// travel; each row sewn removes the travel edges that cross it.
std::vector<Stitch> path_to_stitches(const FillPolygon& polygon, const std::vector<PathEdge>& path,
                                     FillGraph& travel_graph, const FillGraph& fill_graph,
                                     const AutoFillParams& params);
// Running stitches (tagged auto_fill_travel) from edge.a to edge.b along the
// cheapest route of the travel graph (straight when there is none), smoothed
// with underpath and clamped into the polygon. The first stitch (edge.a) is
// left out, except after a skipped row end before a travel that is not an
// outline step.
std::vector<Stitch> travel(const FillPolygon& polygon, const FillGraph& travel_graph, const PathEdge& edge,
                           double running_stitch_length, double running_stitch_tolerance, bool skip_last,
                           bool underpath);
// Running stitch along the exterior.
std::vector<Point> fallback(const geos::GeometryView& polygon, double running_stitch_length,
                            double running_stitch_tolerance);

}  // namespace velunda
