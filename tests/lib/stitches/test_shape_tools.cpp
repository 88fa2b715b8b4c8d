// The geometry behind the fill and shape tools: breaking outlines apart,
// centre lines, cutwork directions and outlines of drawn stitches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "geos/geometry.hpp"
#include "stitch_test_helpers.hpp"
#include "stitches/break_apart.hpp"
#include "stitches/centerline.hpp"
#include "stitches/cutwork.hpp"
#include "stitches/pattern_outline.hpp"
#include "utils/geometry.hpp"

namespace velunda {
namespace {

using test::MM;

// Four corners, counter-clockwise in y-up coordinates, with the first point not repeated at the
// end.
std::vector<Point> square(double x, double y, double size) {
  return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

// Open ring of steps points; the flag negates the angles to reverse the winding.
std::vector<Point> circle(Point centre, double radius, int steps = 64, bool clockwise = false) {
  std::vector<Point> points;
  for (int i = 0; i < steps; ++i) {
    double a = 2 * std::numbers::pi * i / steps * (clockwise ? -1 : 1);
    points.push_back(centre + Point(std::cos(a), std::sin(a)) * radius);
  }
  return points;
}

geos::Geometry polygon_of(const std::vector<Point>& ring) {
  return geos::Geometry::polygon(point_list_to_coordinate_list(ring));
}

// ---------------------------------------------------------------- break apart

TEST(BreakApart, FigureEightBecomesTwoCleanPolygons) {
  // One subpath whose border crosses itself at (50, 50).
  std::vector<std::vector<Point>> figure_eight = {{{0, 0}, {100, 100}, {100, 0}, {0, 100}}};
  ASSERT_FALSE(is_clean_fill_outline(figure_eight));
  // The self-crossing splits the outline into two triangles: (50, 50), (100, 100), (100, 0) and
  // (0, 100), (0, 0), (50, 50), each with base 100 and height 50, so area 2500.
  auto groups = break_apart(figure_eight, true);
  ASSERT_EQ(groups.size(), 2u);
  for (const auto& group : groups) {
    EXPECT_TRUE(group.outer.is_valid());
    EXPECT_TRUE(group.holes.empty());
    EXPECT_NEAR(group.outer.area(), 2500.0, 1e-6);
  }
  EXPECT_FALSE(groups[0].outer.overlaps(groups[1].outer));
}

TEST(BreakApart, CleanOutlinesAreRecognised) {
  struct Case {
    const char* name;
    std::vector<std::vector<Point>> subpaths;
    bool clean;
  } cases[] = {
      {"square with a hole", {square(0, 0, 100), square(20, 20, 10)}, true},
      {"hole of 4 square units", {square(0, 0, 100), square(20, 20, 2)}, false},
      {"hole outside", {square(0, 0, 100), square(200, 0, 10)}, false},
      {"two-point subpath", {square(0, 0, 100), {{1, 1}, {2, 2}}}, false},
      {"no subpath", {}, false},
      {"non-finite point", {{{0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {0, 10}}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_clean_fill_outline(c.subpaths), c.clean) << c.name;
}

TEST(BreakApart, TwoSquaresAreTwoGroupsLargestFirst) {
  // Input order is small then large; the output is sorted by area, 400 before 100.
  auto groups = break_apart({square(0, 0, 10), square(50, 0, 20)}, true);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_NEAR(groups[0].outer.area(), 400.0, 1e-9);
  EXPECT_NEAR(groups[1].outer.area(), 100.0, 1e-9);
}

TEST(BreakApart, HolesGoToTheirOuterAndIslandsStartAGroup) {
  // A square with a hole, and an island inside the hole.
  auto groups = break_apart({square(0, 0, 100), square(20, 20, 60), square(40, 40, 20)}, true);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_NEAR(groups[0].outer.area(), 10000.0, 1e-9);
  ASSERT_EQ(groups[0].holes.size(), 1u);
  // Shrunk a little so that it never touches the outer polygon.
  EXPECT_LT(groups[0].holes[0].area(), 3600.0);
  EXPECT_GT(groups[0].holes[0].area(), 3590.0);
  EXPECT_NEAR(groups[1].outer.area(), 400.0, 1e-9);
  EXPECT_TRUE(groups[1].holes.empty());
}

TEST(BreakApart, OverlappingCirclesLoseTheirLensOnlyWhenCombining) {
  // Radius-50 circles with centres 60 apart overlap in a lens between x = 10 and x = 50, and (30,
  // 0) lies inside it.
  std::vector<std::vector<Point>> circles = {circle({0, 0}, 50), circle({60, 0}, 50)};
  auto combined = break_apart(circles, true);
  ASSERT_EQ(combined.size(), 2u);
  EXPECT_FALSE(combined[0].outer.intersection(combined[1].outer).area() > 1e-6);
  EXPECT_FALSE(combined[0].outer.contains(geos::Geometry::point(30, 0)));
  EXPECT_FALSE(combined[1].outer.contains(geos::Geometry::point(30, 0)));

  // With false, the subpaths are kept as drawn, so the circles still overlap.
  auto kept = break_apart(circles, false);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(kept[0].outer.overlaps(kept[1].outer));
}

TEST(BreakApart, SmallPiecesDisappearAlsoAsHoles) {
  // Both 2 x 2 squares, one inside the outer as a hole and one far outside, are dropped, which
  // leaves a single group with no hole.
  auto groups = break_apart({square(0, 0, 100), square(10, 10, 2), square(200, 200, 2)}, true);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_TRUE(groups[0].holes.empty());
}

TEST(BreakApart, DegenerateInputGivesNothing) {
  struct Case {
    const char* name;
    std::vector<std::vector<Point>> subpaths;
  } cases[] = {
      {"empty", {}},
      {"collinear", {{{0, 0}, {10, 0}, {20, 0}}}},
      {"two points", {{{0, 0}, {10, 10}}}},
      {"infinite", {{{0, 0}, {std::numeric_limits<double>::infinity(), 0}, {0, 10}}}},
  };
  // A straight line, two points and an infinite coordinate all give no groups at all, instead of
  // an error.
  for (const auto& c : cases) EXPECT_TRUE(break_apart(c.subpaths, true).empty()) << c.name;
}

// ---------------------------------------------------------------- centre line

TEST(Centerline, LongRectangleGivesOneStraightLineAlongIt) {
  geos::Geometry rectangle = geos::Geometry::box(0, 0, 40 * MM, 6 * MM);
  auto lines = polygon_centerline(rectangle, 10 * MM);
  ASSERT_EQ(lines.size(), 1u);
  const auto& line = lines[0];
  // Simplified to a straight line along the middle, reaching both ends.
  EXPECT_EQ(line.size(), 2u);
  for (const Point& p : line) EXPECT_NEAR(p.y, 3 * MM, 0.05);
  double length = line.front().distance(line.back());
  // The line may stop short of the ends by up to 1 mm but never exceed the 40 mm length.
  EXPECT_GT(length, 39 * MM);
  EXPECT_LE(length, 40 * MM + 1e-6);
}

TEST(Centerline, TShapeGivesThreeLinesMeetingAtOnePoint) {
  // A bar 60 x 6 mm with a 6 x 40 mm stem from its middle.
  geos::Geometry bar = geos::Geometry::box(0, 0, 60 * MM, 6 * MM);
  // The stem is centred at x = 30 mm, the middle of the bar, and rises from its top edge.
  geos::Geometry stem = geos::Geometry::box(27 * MM, 6 * MM, 33 * MM, 46 * MM);
  geos::Geometry t_shape = bar.union_with(stem);
  auto lines = polygon_centerline(t_shape, 10 * MM);
  ASSERT_EQ(lines.size(), 3u);
  // Endpoints are keyed by exact coordinates, so the three lines count as meeting only if their
  // shared end is bit-for-bit equal.
  std::map<std::pair<double, double>, int> ends;
  for (const auto& line : lines) {
    ++ends[{line.front().x, line.front().y}];
    ++ends[{line.back().x, line.back().y}];
  }
  int junctions = 0;
  for (const auto& [point, count] : ends) junctions += count == 3;
  EXPECT_EQ(junctions, 1);
}

TEST(Centerline, TinyAndDegeneratePolygonsGiveNothing) {
  // A 0.5 x 0.5 box, an empty polygon and a line string each yield no lines.
  EXPECT_TRUE(polygon_centerline(geos::Geometry::box(0, 0, 0.5, 0.5), 10).empty());
  EXPECT_TRUE(polygon_centerline(geos::Geometry::empty(geos::GeometryType::Polygon), 10).empty());
  EXPECT_TRUE(polygon_centerline(geos::Geometry::line_string({{0, 0}, {10, 0}}), 10).empty());
}

TEST(Centerline, HugeOutlinesAreResampledCoarselyAndFinish) {
  // Resampled every unit this would be 2.2 million Voronoi sites.
  geos::Geometry huge = geos::Geometry::box(0, 0, 1e6, 1e5);
  auto lines = polygon_centerline(huge, 1e5);
  ASSERT_EQ(lines.size(), 1u);
  // The box is 1e5 high, so its centre line runs at y = 5e4.
  EXPECT_NEAR(lines[0].front().y, 5e4, 50.0);
}

TEST(Centerline, CutLineSplitsAndClosingGapsJoinsTheLines) {
  geos::Geometry rectangle = geos::Geometry::box(0, 0, 40 * MM, 6 * MM);
  // The cut extends past the rectangle on both sides, so it crosses the whole height at x = 20 mm.
  geos::Geometry cut = geos::Geometry::line_string({{20 * MM, -5 * MM}, {20 * MM, 11 * MM}});
  auto pieces = split_polygons_by_line(rectangle, cut);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_NEAR(pieces[0].area() + pieces[1].area(), rectangle.area(), 1e-6);

  std::vector<std::vector<Point>> lines;
  for (const auto& piece : pieces) {
    for (auto& line : polygon_centerline(piece, 10 * MM)) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 2u);
  // Distance from the cut to whichever end of the line lies nearer to it.
  auto near_cut = [](const std::vector<Point>& line) {
    return std::min(std::abs(line.front().x - 20 * MM), std::abs(line.back().x - 20 * MM));
  };
  EXPECT_LT(near_cut(lines[0]), 1.0);

  std::vector<geos::Geometry> cuts;
  cuts.push_back(cut.clone());
  // The same cut lines are passed so the gaps they left between the two centre lines can be
  // bridged.
  auto closed = close_centerline_gaps(lines, cuts);
  ASSERT_EQ(closed.size(), 2u);
  // Both lines now end on each other.
  geos::Geometry first = geos::Geometry::line_string(point_list_to_coordinate_list(closed[0]));
  geos::Geometry second = geos::Geometry::line_string(point_list_to_coordinate_list(closed[1]));
  EXPECT_LT(first.distance(second), 1e-6);
}

TEST(Centerline, LineMissingThePolygonLeavesItWhole) {
  geos::Geometry rectangle = geos::Geometry::box(0, 0, 10, 10);
  // A line at x = 20 never touches the 10 x 10 box, so the only piece returned equals the input.
  auto pieces = split_polygons_by_line(rectangle, geos::Geometry::line_string({{20, 0}, {20, 10}}));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_TRUE(pieces[0].equals(rectangle));
}

// ---------------------------------------------------------------- cutwork

const std::vector<CutworkNeedle> DEFAULT_NEEDLES = {{1, 112, 157}, {2, 158, 23}, {3, 22, 68}, {4, 67, 113}};

// Cuts one 10-unit segment at the given angle and returns the needles of its pieces in order.
std::vector<int> needles_for(double degrees) {
  double a = degrees * std::numbers::pi / 180;
  Point start(0, 0), end(std::cos(a) * 10, std::sin(a) * 10);
  std::vector<int> result;
  for (const auto& piece : cutwork_pieces({start, end}, DEFAULT_NEEDLES)) result.push_back(piece.needle);
  return result;
}

// Ranges are inclusive and may wrap past 180, so 0 and 180 both fall in needle 2's 158 to 23, and
// 22 and 23 fall in both needle 2's and needle 3's ranges. -45 folds to 135 for needle 1, and
// 157.4 rounds to 157, still needle 1's.
TEST(Cutwork, DirectionsGoToTheNeedlesWhoseRangeHoldsThem) {
  struct Case {
    double degrees;
    std::vector<int> needles;
  } cases[] = {
      {0, {2}}, {180, {2}}, {22, {2, 3}}, {23, {2, 3}}, {45, {3}}, {90, {4}}, {135, {1}}, {-45, {1}}, {157.4, {1}},
  };
  for (const auto& c : cases) EXPECT_EQ(needles_for(c.degrees), c.needles) << c.degrees;
}

TEST(Cutwork, DirectionIsTheSameBothWaysModulo180AndRounded) {
  // Reversing a segment may change the raw result, but not its value modulo 180.
  EXPECT_EQ(segment_direction({0, 0}, {10, 0}) % 180, segment_direction({10, 0}, {0, 0}) % 180);
  EXPECT_EQ(segment_direction({0, 0}, {0, 10}), 90);
  // Straight down gives 90 like straight up: directions are folded into one half-turn.
  EXPECT_EQ(segment_direction({0, 0}, {0, -10}), 90);
  // 44.6 and 45.4 round to 45. 224.6 is 44.6 plus a half-turn, so it also gives 45.
  for (double degrees : {44.6, 45.4, 224.6}) {
    double a = degrees * std::numbers::pi / 180;
    EXPECT_EQ(segment_direction({0, 0}, {std::cos(a), std::sin(a)}), 45) << degrees;
  }
}

TEST(Cutwork, SwitchedOffNeedleGetsNothing) {
  std::vector<CutworkNeedle> needles = DEFAULT_NEEDLES;
  // A range whose end equals its start is treated as switched off.
  needles[3].end = needles[3].start;  // needle 4 off
  // A vertical segment (90) lies only in needle 4's 67 to 113, so with needle 4 off no piece is
  // left.
  EXPECT_TRUE(cutwork_pieces({{0, 0}, {0, 10}}, needles).empty());
}

TEST(Cutwork, SquareGivesEachNeedleItsTwoParallelSides) {
  std::vector<Point> outline = square(0, 0, 10);
  // The ring is closed explicitly here; square() leaves it open.
  outline.push_back(outline.front());
  auto pieces = cutwork_pieces(outline, DEFAULT_NEEDLES);
  std::map<int, int> per_needle;
  for (const auto& piece : pieces) {
    ++per_needle[piece.needle];
    EXPECT_EQ(piece.points.size(), 2u);
  }
  // Horizontal sides (0 and 180) go to needle 2 and vertical sides (90) go to needle 4, one
  // two-point piece per side. Needles 1 and 3 get nothing.
  EXPECT_EQ(per_needle, (std::map<int, int>{{2, 2}, {4, 2}}));
}

TEST(Cutwork, CircleWithFourNeedlesGivesArcsByDirection) {
  std::vector<Point> ring = circle({0, 0}, 100, 360);
  ring.push_back(ring.front());
  auto pieces = cutwork_pieces(ring, DEFAULT_NEEDLES);
  std::map<int, int> arcs;
  for (const auto& piece : pieces) {
    ++arcs[piece.needle];
    for (std::size_t i = 0; i + 1 < piece.points.size(); ++i) {
      int d = segment_direction(piece.points[i], piece.points[i + 1]);
      // Needle numbers start at 1, hence the index shift.
      const auto& needle = DEFAULT_NEEDLES[piece.needle - 1];
      EXPECT_TRUE(direction_in_range(d, needle.start, needle.end)) << piece.needle << " " << d;
    }
  }
  // Every direction comes twice round a circle: two arcs per needle (the
  // arc through the start may be cut in two).
  ASSERT_EQ(arcs.size(), 4u);
  for (const auto& [needle, count] : arcs) {
    EXPECT_GE(count, 2) << needle;
    EXPECT_LE(count, 3) << needle;
  }
}

// ---------------------------------------------------------------- outline

TEST(PatternOutline, ZigZagStitchesGiveTheOutlineOfTheirArea) {
  // Back-and-forth stitches 0.5 apart over a 20 x 10 area, closed.
  std::vector<Point> zigzag;
  for (int i = 0; i <= 40; ++i) {
    // 41 nodes 0.5 apart along x, at y = 0 for even i and y = 10 for odd i; i = 40 ends at (20,
    // 0).
    zigzag.emplace_back(i * 0.5, i % 2 ? 10.0 : 0.0);
  }
  zigzag.push_back(zigzag.front());
  PatternOutlineSettings settings;
  settings.buffer = 0.5;
  settings.inset = 0.1;
  settings.threshold = 10;
  settings.smoothness = 0.3;
  auto rings = stitch_line_outline(zigzag, settings);
  ASSERT_FALSE(rings.empty());
  geos::Geometry outer = polygon_of(rings.front());
  auto bounds = outer.bounds();
  // The expected 0.4 margin equals the buffer of 0.5 less the inset of 0.1, with 0.3 of slack.
  EXPECT_NEAR(bounds.minx, -0.4, 0.3);
  EXPECT_NEAR(bounds.maxx, 20.4, 0.3);
  EXPECT_NEAR(bounds.miny, -0.4, 0.3);
  EXPECT_NEAR(bounds.maxy, 10.4, 0.3);
}

TEST(PatternOutline, ThinStitchesGiveTheOuterRingAndLargeGaps) {
  // Stitches of no width (the defaults): a zig-zag closed along its base
  // encloses ten triangles of 20 square units, one area with one outline.
  // A square frame with a square window, joined by one diagonal, has two
  // gaps larger than the threshold: the band (split by the diagonal into
  // one region) and the window.
  std::vector<Point> zigzag;
  // 21 nodes; the ten peaks at odd x each make a triangle of base 2 and height 20, area 20, for
  // 200 in total once the base is closed.
  for (int i = 0; i <= 20; ++i) zigzag.emplace_back(i, i % 2 ? 20.0 : 0.0);
  zigzag.push_back(zigzag.front());
  PatternOutlineSettings settings;
  settings.threshold = 37.8;
  settings.smoothness = 0.3;
  auto rings = stitch_line_outline(zigzag, settings);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_NEAR(polygon_of(rings[0]).area(), 200.0, 5.0);

  // A 40 x 40 frame, a diagonal from (0, 0) to (15, 15), and a window from 15 to 25 of area 100.
  // The band between them is 1600 - 100 = 1500.
  std::vector<Point> frame = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}, {15, 15}, {25, 15}, {25, 25}, {15, 25}, {15, 15}};
  rings = stitch_line_outline(frame, settings);
  ASSERT_EQ(rings.size(), 3u);
  // The first ring is the outer outline of the whole frame.
  EXPECT_NEAR(polygon_of(rings[0]).area(), 1600.0, 5.0);
  double smaller = std::min(polygon_of(rings[1]).area(), polygon_of(rings[2]).area());
  EXPECT_NEAR(smaller, 100.0, 5.0);  // the window
}

TEST(PatternOutline, SmallRingsAreDroppedAndShortLinesGiveNothing) {
  PatternOutlineSettings settings;
  settings.buffer = 0.5;
  settings.threshold = 1000;
  // With threshold 1000, a two-point line, a single point and an empty path all give no rings.
  EXPECT_TRUE(stitch_line_outline({{0, 0}, {10, 0}}, settings).empty());
  EXPECT_TRUE(stitch_line_outline({{0, 0}}, settings).empty());
  EXPECT_TRUE(stitch_line_outline({}, settings).empty());
}

}  // namespace
}  // namespace velunda
