// Auto-fill routing: the graphs, the path, gap rows, travel and the whole
// fill on small shapes whose routes can be reasoned about.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <vector>

#include "fill_test_shapes.hpp"
#include "graph/algorithms.hpp"
#include "stitch_test_helpers.hpp"
#include "stitches/auto_fill.hpp"
#include "stitches/row_fill.hpp"

namespace velunda {
namespace {

using test::MM;

// Parses WKT text into a geometry.
geos::Geometry wkt(const char* text) { return geos::Geometry::from_wkt(text); }

std::vector<std::vector<Point>> grating_segments(const geos::GeometryView& shape, double angle, double spacing) {
  // Flattens the grating's rows into one list of runs, dropping which row each run came from.
  std::vector<std::vector<Point>> segments;
  for (const auto& row : intersect_region_with_grating(shape, angle, spacing))
    for (const auto& run : row) segments.push_back(run);
  return segments;
}

AutoFillParams params_for(double spacing, double stitch = 3 * MM) {
  // Only the row spacing and the maximum stitch length are set; all other fields keep their
  // defaults.
  AutoFillParams p;
  p.row_spacing = spacing;
  p.max_stitch_length = stitch;
  return p;
}

TEST(FillPolygon, OutlinesAndProjections) {
  // A 100 x 100 square with a 20 x 20 square hole.
  geos::Geometry ring = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0), (40 40, 40 60, 60 60, 60 40, 40 40))");
  FillPolygon polygon(ring);
  ASSERT_EQ(polygon.outlines().size(), 2u);
  EXPECT_EQ(polygon.which_outline({50, 1}), 0);
  // (50, 41) is 1 from the hole's bottom edge but 41 from the exterior.
  EXPECT_EQ(polygon.which_outline({50, 41}), 1);
  // Positions are measured along the outline from its first vertex: 100 along the bottom edge plus
  // 30 up the right edge gives 130. The hole's first edge runs up from (40, 40), so (40, 50) is at
  // 10.
  EXPECT_NEAR(polygon.project({100, 30}, 0), 130, 1e-9);
  EXPECT_NEAR(polygon.project({40, 50}, 1), 10, 1e-9);
  // A point that lies as near to both outlines belongs to the exterior.
  EXPECT_EQ(polygon.which_outline({20, 50}), 0);
  // The free functions give the same answers as the FillPolygon methods.
  EXPECT_EQ(which_outline(ring, {61, 50}), 1);
  EXPECT_NEAR(project(ring, {0, 0}, 0), 0, 1e-12);
}

TEST(FillStitchGraph, RingRowsJoinBothOutlines) {
  geos::Geometry ring = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0), (40 40, 40 60, 60 60, 60 40, 40 40))");
  FillPolygon polygon(ring);
  auto segments = grating_segments(ring, 0, 5);
  // Each grating run becomes exactly one "segment" edge, and "outline" edges are recorded for both
  // the exterior and the hole.
  FillGraph g = build_fill_stitch_graph(polygon, segments);
  std::size_t segment_edges = 0;
  std::set<int> outlines;
  for (const auto& e : g.edges()) {
    if (e.key() == "segment") ++segment_edges;
    if (e.key() == "outline") outlines.insert(*e.attr().outline);
  }
  EXPECT_EQ(segment_edges, segments.size());
  EXPECT_EQ(outlines, (std::set<int>{0, 1}));
  EXPECT_TRUE(graph::is_connected(g));
  graph_make_valid(g);
  // After graph_make_valid the graph is Eulerian, so a single walk can use every edge.
  EXPECT_TRUE(graph::is_eulerian(g));
  for (const auto& e : g.edges()) {
    // Any key with a dash must begin with one of the four edge kinds.
    if (e.key().find('-') != std::string::npos) {
      std::string prefix = e.key().substr(0, e.key().find('-'));
      EXPECT_TRUE(prefix == "segment" || prefix == "outline" || prefix == "extra" || prefix == "initial") << e.key();
    }
  }
}

TEST(FillStitchGraph, InsertedStartSplitsTheNearestOutlineEdge) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  FillPolygon polygon(square);
  // Rows lie every 10 units. The start (-5, 52) is nearest to the left edge at (0, 52), which
  // falls between the row ends (0, 50) and (0, 60).
  FillGraph g = build_fill_stitch_graph(polygon, grating_segments(square, 0, 10), Point{-5, 52});
  ASSERT_TRUE(g.has_node({0, 52}));
  EXPECT_EQ(g.node_attr({0, 52}).outline, 0);
  EXPECT_TRUE(g.has_edge({0, 50}, {0, 52}, "outline"));
  EXPECT_TRUE(g.has_edge({0, 52}, {0, 60}, "outline"));
  // The outline edge from 50 to 60 is replaced by the two halves through the new node.
  EXPECT_FALSE(g.has_edge({0, 50}, {0, 60}, "outline"));
}

TEST(TravelGrid, DensityFollowsArea) {
  // 99.99 x 100 = 9999 square user units: half-size grid; 100 x 100: full.
  struct Case {
    const char* shape;
    double diagonal_step;
  };
  const Case cases[] = {{"POLYGON((0 0, 99.99 0, 99.99 100, 0 100, 0 0))", 1 * MM},
                        {"POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))", 2 * MM}};
  for (const Case& c : cases) {
    TravelGrid grid = build_travel_edges(wkt(c.shape), 0);
    // build_travel_edges returns the lattice edges; 0 is passed as its second argument.
    ASSERT_FALSE(grid.edges.empty());
    // Interior diagonal pieces run between lattice points one step apart.
    double longest = 0;
    for (const TravelEdge& e : grid.edges) {
      Point d = e.b - e.a;
      // An edge whose |dx| equals |dy| is diagonal; the longest such edge is the lattice step.
      if (std::abs(std::abs(d.x) - std::abs(d.y)) < 1e-6) longest = std::max(longest, d.length());
    }
    EXPECT_NEAR(longest, c.diagonal_step, 1e-6) << c.shape;
  }
  // A 2 x 2 square is too small for any grid and throws NoGratingsError.
  EXPECT_THROW(build_travel_edges(wkt("POLYGON((0.5 0.5, 2.5 0.5, 2.5 2.5, 0.5 2.5, 0.5 0.5))"), 0), NoGratingsError);
}

TEST(TravelGraph, UnderpathEdgesCrossRows) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  FillPolygon polygon(square);
  FillGraph fill = build_fill_stitch_graph(polygon, grating_segments(square, 0, 5));
  graph_make_valid(fill);
  // The last argument asks for underpath travel edges; every edge of that graph gets a weight.
  FillGraph travel = build_travel_graph(fill, polygon, 0, true);
  std::size_t travel_edges = 0;
  for (const auto& e : travel.edges()) {
    ASSERT_TRUE(e.attr().weight.has_value());
    if (e.key() == "travel") ++travel_edges;
  }
  EXPECT_GT(travel_edges, 100u);
  std::size_t rows_with_crossings = 0;
  for (const auto& e : fill.edges()) {
    if (e.key() != "segment") continue;
    for (const auto& t : e.attr().underpath_edges) {
      ASSERT_TRUE(travel.has_edge(t.u, t.v, "travel"));
      // The rows are horizontal at angle 0, so a crossing edge has its endpoints on opposite sides
      // of the row's y and the product of their offsets is negative.
      double ya = t.u.y - e.u().y, yb = t.v.y - e.u().y;
      EXPECT_LT(ya * yb, 0) << "a travel edge recorded on a row must cross it";
    }
    if (!e.attr().underpath_edges.empty()) ++rows_with_crossings;
  }
  EXPECT_GT(rows_with_crossings, 10u);

  // Without underpath there are no weights and no travel edges, only nodes along the outline.
  FillGraph plain = build_travel_graph(fill, polygon, 0, false);
  for (const auto& e : plain.edges()) {
    EXPECT_FALSE(e.attr().weight.has_value());
    EXPECT_NE(e.key(), "travel");
  }
  EXPECT_GE(plain.node_count(), 400u);  // a node every user unit round 400 units
}

TEST(StitchPath, RectangleStartsWithZeroLengthStepAndReturns) {
  geos::Geometry rect = wkt("POLYGON((0 0, 60 0, 60 30, 0 30, 0 0))");
  FillPolygon polygon(rect);
  FillGraph fill = build_fill_stitch_graph(polygon, grating_segments(rect, 0, 3));
  graph_make_valid(fill);
  FillGraph travel = build_travel_graph(fill, polygon, 0, true);
  // No start or end is given, and underpath is on.
  auto path = find_stitch_path(fill, travel, std::nullopt, std::nullopt, true);
  ASSERT_GE(path.size(), 3u);
  Point first = fill.first_node();
  EXPECT_EQ(first, (Point{0, 0}));
  // The path opens with a zero-length outline step on the first node (0, 0) and its last edge ends
  // back there.
  EXPECT_EQ(path.front(), (PathEdge{first, first, "outline"}));
  EXPECT_EQ(path.back().b, first);
  // Every edge of the graph is used once.
  std::size_t inner = path.size() - 2;
  EXPECT_EQ(inner, fill.edge_count());
  // Each edge must begin where the previous one ended.
  for (std::size_t i = 1; i < path.size(); ++i) EXPECT_EQ(path[i - 1].b, path[i].a) << i;

  auto stitches = auto_fill(rect, params_for(3, 10));
  ASSERT_FALSE(stitches.empty());
  // The whole fill starts its stitches on that same first node.
  EXPECT_EQ(stitches.front().position(), first);
}

TEST(StitchPath, DifferentOutlinesWithoutUnderpathRouteThroughTheGraph) {
  geos::Geometry ring = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0), (40 40, 40 60, 60 60, 60 40, 40 40))");
  FillPolygon polygon(ring);
  Point start{0, 20}, end{50, 45};
  // The start lies on the exterior and the end lies near the hole, so the route has to cross
  // between two outlines.
  FillGraph fill = build_fill_stitch_graph(polygon, grating_segments(ring, 0, 5), start, end);
  graph_make_valid(fill);
  FillGraph travel = build_travel_graph(fill, polygon, 0, false);
  auto path = find_stitch_path(fill, travel, start, end, false);
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path[0].key, "outline");
  EXPECT_TRUE(path[1].key.rfind("segment-start", 0) == 0 || path[1].key.rfind("outline-start", 0) == 0)
      << path[1].key;
  bool reached_end = false;
  // The end (50, 45) is nearest to the hole's bottom edge, so its node lands at (50, 40).
  for (const auto& e : path) reached_end = reached_end || e.b == Point{50, 40};
  EXPECT_TRUE(reached_end);

  auto with_underpath = find_stitch_path(fill, travel, start, end, true);
  // With underpath on, the second path edge is the "initial" travel edge rather than an edge of
  // the fill graph.
  EXPECT_EQ(with_underpath[1].key, "initial");
}

TEST(GapFill, RowsAddedOnlyToLongSections) {
  auto row = [](double y, bool forward) {
    return forward ? PathEdge{{0, y}, {10, y}, "segment"} : PathEdge{{10, y}, {0, y}, "segment"};
  };
  auto step = [](double x, double y0, double y1) { return PathEdge{{x, y0}, {x, y1}, "outline"}; };
  std::vector<PathEdge> section;
  int n_rows = 5;
  for (int i = 0; i < n_rows; ++i) {
    // Builds a zigzag of five 10-unit rows at y = 0..4 joined by unit outline steps. Two long
    // outline steps then lead to a last row at y = 30.
    section.push_back(row(i, i % 2 == 0));
    if (i + 1 < n_rows) section.push_back(step(i % 2 == 0 ? 10 : 0, i, i + 1));
  }
  std::vector<PathEdge> path = section;
  path.push_back(step(10, 4, 20));
  path.push_back(step(10, 20, 30));
  path.push_back(row(30, false));

  struct Case {
    int rows;
    std::size_t added;
  };
  for (Case c : {Case{0, 0}, Case{-1, 0}, Case{2, 5}, Case{4, 9}}) {
    // Zero or negative gap rows add nothing; 2 rows add 5 edges and 4 rows add 9, which is 2n + 1
    // edges for n rows.
    EXPECT_EQ(fill_gaps(path, c.rows).size(), path.size() + c.added) << c.rows;
  }
  auto filled = fill_gaps(path, 2);
  // The extra rows continue the section beyond its last row and come back.
  EXPECT_EQ(filled[section.size()], (PathEdge{{10, 4}, {10, 5}, "segment"}));
  EXPECT_EQ(filled[section.size() + 1], (PathEdge{{10, 5}, {0, 5}, "segment"}));
  EXPECT_EQ(filled[section.size() + 4], (PathEdge{{10, 6}, {10, 4}, "segment"}));

  std::vector<PathEdge> short_section = {row(0, true), step(10, 0, 1), row(1, false), step(0, 1, 2), row(2, true),
                                         step(10, 2, 20), step(10, 20, 30), row(30, false)};
  // A section of only three rows gets no gap rows.
  EXPECT_EQ(fill_gaps(short_section, 2).size(), short_section.size());

  // Gap rows 1 behave as 2 in the whole fill.
  geos::Geometry u = wkt("POLYGON((0 0, 40 0, 40 60, 60 60, 60 0, 100 0, 100 100, 0 100, 0 0))");
  AutoFillParams one = params_for(4), two = params_for(4);
  one.gap_fill_rows = 1;
  two.gap_fill_rows = 2;
  // A gap-row count of 1 gives the same stitches as 2, and the default gives different stitches
  // from 2.
  EXPECT_EQ(auto_fill(u, one), auto_fill(u, two));
  EXPECT_NE(auto_fill(u, two), auto_fill(u, params_for(4)));
}

TEST(Collapse, RunsBecomeOneStep) {
  FillGraph g;
  g.add_edge({0, 0}, {0, 1}, "outline");
  std::vector<PathEdge> path = {{{5, 5}, {0, 0}, "outline"}, {{0, 0}, {10, 0}, "segment"},
                                {{10, 0}, {10, 1}, "outline"}, {{10, 1}, {0, 1}, "segment"},
                                {{0, 1}, {0, 0}, "outline"},   {{0, 0}, {0, 1}, "segment"},
                                {{0, 1}, {3, 3}, "outline"},   {{3, 3}, {7, 7}, "extra"}};
  // Runs of consecutive non-segment edges merge into one "collapsed" edge from the first start to
  // the last end, as for the outline edge followed by the extra edge. A lone edge is also keyed
  // "collapsed", except (0, 1) to (0, 0), which is an edge of g and keeps "outline".
  auto collapsed = collapse_sequential_outline_edges(path, g);
  std::vector<PathEdge> expected = {{{5, 5}, {0, 0}, "collapsed"}, {{0, 0}, {10, 0}, "segment"},
                                    {{10, 0}, {10, 1}, "collapsed"}, {{10, 1}, {0, 1}, "segment"},
                                    {{0, 1}, {0, 0}, "outline"},     {{0, 0}, {0, 1}, "segment"},
                                    {{0, 1}, {7, 7}, "collapsed"}};
  EXPECT_EQ(collapsed, expected);
}

TEST(AutoFill, SkipLastKeepsTheEndBeforeLongTravel) {
  // Rows of the U's arms are followed by a short step to the next row, the
  // last row of an arm by a long travel.
  geos::Geometry u = wkt("POLYGON((0 0, 40 0, 40 60, 60 60, 60 0, 100 0, 100 100, 0 100, 0 0))");
  AutoFillParams p = params_for(4, 7);
  auto full = auto_fill(u, p);
  p.skip_last = true;
  // skip_last is the only change between the two fills.
  auto skipped = auto_fill(u, p);
  EXPECT_LT(skipped.size(), full.size());
  // Row ends (fill_row_start stitches) that are immediately followed by the
  // next row start: with skip_last most of them disappear.
  auto row_ends = [](const std::vector<Stitch>& stitches) {
    std::size_t n = 0;
    for (const Stitch& s : stitches) n += s.has_tag(FILL_ROW_START_TAG);
    return n;
  };
  // With skip_last, fewer than three quarters of the full fill's row-start stitches remain.
  EXPECT_LT(row_ends(skipped), row_ends(full) * 3 / 4);
  // Still a continuous path without long gaps.
  for (std::size_t i = 1; i < skipped.size(); ++i) {
    // Consecutive stitches stay within the 7-unit maximum plus one running stitch.
    EXPECT_LE(skipped[i - 1].distance(skipped[i]), 7.0 + p.running_stitch_length) << i;
  }
}

TEST(AutoFill, TinyPolygonFallsBackToRunningStitch) {
  geos::Geometry tiny = wkt("POLYGON((0.1 0.1, 0.6 0.1, 0.6 0.6, 0.1 0.6, 0.1 0.1))");
  // The 0.5 x 0.5 square is smaller than the 1-unit row spacing.
  auto stitches = auto_fill(tiny, params_for(1));
  ASSERT_FALSE(stitches.empty());
  for (const Stitch& s : stitches) {
    // The fallback stitches carry no tags and lie on the outline.
    EXPECT_TRUE(s.tags.empty());
    EXPECT_LT(test::distance_to(tiny.boundary(), s.position()), 1e-9);
  }
  auto direct = fallback(tiny, params_for(1).running_stitch_length, params_for(1).running_stitch_tolerance);
  // The result has as many stitches as a direct fallback call with the default running-stitch
  // length and tolerance.
  EXPECT_EQ(direct.size(), stitches.size());
}

TEST(AutoFill, StartAndEndPoints) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  AutoFillParams p = params_for(3);
  p.starting_point = Point{100, 50};
  p.ending_point = Point{0, 100};
  auto stitches = auto_fill(square, p);
  ASSERT_FALSE(stitches.empty());
  // The fill begins and finishes within 1 user unit of the requested points.
  EXPECT_LT(stitches.front().distance({100, 50}), 1.0);
  EXPECT_LT(stitches.back().distance({0, 100}), 1.0);
}

TEST(AutoFill, RandomRowsAreReproducible) {
  geos::Geometry disc = geos::Geometry::polygon(test::circle_coords(50, 50, 40, 48));
  AutoFillParams p = params_for(2);
  p.random_stitch_length = true;
  p.random_stitch_length_jitter = 0.3;
  p.random_seed = "abc";
  auto a = auto_fill(disc, p);
  // The same seed reproduces the stitches exactly; changing one character of the seed changes
  // them.
  EXPECT_EQ(a, auto_fill(disc, p));
  p.random_seed = "abd";
  EXPECT_NE(a, auto_fill(disc, p));
}

TEST(AutoFill, PullCompensationWidensRows) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  AutoFillParams p = params_for(3);
  // Pull compensation of 5 units is applied on each side.
  p.pull_compensation_px = {5, 5};
  auto stitches = auto_fill(square, p);
  double minx = INFINITY, maxx = -INFINITY;
  for (const Stitch& s : stitches) {
    minx = std::min(minx, s.x);
    maxx = std::max(maxx, s.x);
  }
  // Each row reaches 5 further, and the outline round the rows adds half a
  // row spacing.
  EXPECT_LT(minx, -4.9);
  EXPECT_GT(minx, -7.0);
  EXPECT_GT(maxx, 104.9);
  EXPECT_LT(maxx, 107.0);
}

TEST(AutoFill, RefusesBadParameters) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  // Zero row spacing, a negative stitch length, a line and a multipolygon each throw
  // std::invalid_argument.
  EXPECT_THROW(auto_fill(square, params_for(0)), std::invalid_argument);
  EXPECT_THROW(auto_fill(square, params_for(1, -2)), std::invalid_argument);
  EXPECT_THROW(auto_fill(wkt("LINESTRING(0 0, 10 10)"), params_for(1)), std::invalid_argument);
  EXPECT_THROW(auto_fill(wkt("MULTIPOLYGON(((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))"), params_for(1)),
               std::invalid_argument);
  // An empty polygon gives no stitches rather than throwing.
  EXPECT_TRUE(auto_fill(geos::Geometry::empty(geos::GeometryType::Polygon), params_for(1)).empty());
}

}  // namespace
}  // namespace velunda
