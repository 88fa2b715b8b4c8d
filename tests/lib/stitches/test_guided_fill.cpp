// Guided fill: the staggered stitcher of curved rows, guide line repair,
// rows that follow a sine guide, and the fallbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geos/prepared.hpp"
#include "stitch_test_helpers.hpp"
#include "stitches/auto_fill.hpp"
#include "stitches/guided_fill.hpp"
#include "stitches/polyline.hpp"
#include "utils/geometry.hpp"

namespace velunda {
namespace {

using test::MM;

geos::Geometry wkt(const char* text) { return geos::Geometry::from_wkt(text); }

std::vector<Point> sine_guide(double x0, double x1, double y, double amplitude, double period) {
  std::vector<Point> points;
  for (double x = x0; x <= x1 + 1e-9; x += 1.0) {
    points.emplace_back(x, y + amplitude * std::sin(2 * std::numbers::pi * x / period));
  }
  return points;
}

TEST(ApplyStitches, StaggersMoveTheFirstStitchByAFractionOfTheLength) {
  const std::vector<Point> line{{0, 0}, {100, 0}};
  const double L = 10;
  for (long long row : {0LL, 1LL, 2LL, 3LL, 4LL, -1LL}) {
    SCOPED_TRACE(row);
    // The line's own ends are kept as corners when no stitch falls near
    // them; the grid is what lies between.
    std::vector<Point> stitches;
    for (const Point& p : apply_stitches(line, L, 4, 1.0, row)) {
      if (p.x > 0.5 && p.x < 99.5) stitches.push_back(p);
    }
    ASSERT_GE(stitches.size(), 2u);
    double phase = static_cast<double>(((row % 4) + 4) % 4) / 4.0 * L;
    EXPECT_NEAR(stitches.front().x, phase == 0.0 ? L : phase, 1e-9);
    EXPECT_NEAR(stitches[1].x - stitches[0].x, L, 1e-9);
    EXPECT_LT(stitches.back().x, 100.0);
  }
  // Staggers 0 counts as 1: every row starts at the line's start.
  EXPECT_NEAR(apply_stitches(line, L, 0, 1.0, 3).front().x, 0.0, 1e-9);
}

TEST(ApplyStitches, ShortRowsKeepTheirEndsAndBendsAreKept) {
  auto short_row = apply_stitches({{0, 0}, {5, 0}}, 10, 4, 1.0, 3);
  ASSERT_EQ(short_row.size(), 2u);
  EXPECT_EQ(short_row.front(), Point(0, 0));
  EXPECT_EQ(short_row.back(), Point(5, 0));
  // A sharp bend between two stitches becomes a stitch point of its own.
  auto bent = apply_stitches({{0, 0}, {15, 10}, {30, 0}}, 10, 1, 1.0, 0);
  bool has_corner = false;
  for (const Point& p : bent) has_corner = has_corner || p.distance({15, 10}) < 1e-9;
  EXPECT_TRUE(has_corner);
}

TEST(GuideLine, LoopsAreDroppedAndRingsOpened) {
  // A line with a loop in the middle: the loop goes, one simple line stays.
  geos::Geometry looped = wkt("LINESTRING(0 0, 50 0, 60 10, 55 20, 45 10, 55 0, 100 0)");
  std::vector<Point> repaired = repair_non_simple_line(looped);
  ASSERT_GE(repaired.size(), 2u);
  EXPECT_TRUE(geos::Geometry::line_string(point_list_to_coordinate_list(repaired)).is_simple());
  EXPECT_EQ(repaired.front(), Point(0, 0));
  EXPECT_EQ(repaired.back(), Point(100, 0));
  // A ring loses its closing segment before it is extended.
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  auto prepared = prepare_guide_line(wkt("LINESTRING(10 10, 90 10, 90 90, 10 10)"), square);
  ASSERT_EQ(prepared.size(), 4u);  // two extensions around the two coordinates kept
  EXPECT_EQ(prepared[1], Point(10, 10));
  EXPECT_EQ(prepared[2], Point(90, 10));
}

TEST(GuidedFill, RowsFollowASineGuide) {
  geos::Geometry square = wkt("POLYGON((0 0, 200 0, 200 200, 0 200, 0 0))");
  const double amplitude = 20, period = 100;
  GuidedFillParams params;
  params.row_spacing = 4;
  params.max_stitch_length = 3 * MM;
  auto rows = intersect_region_with_grating_guideline(square, sine_guide(0, 200, 100, amplitude, period), params);
  ASSERT_GT(rows.size(), 40u);
  // Every stitch point of a row lies on the guide shifted by a whole number
  // of row spacings.
  for (const auto& row : rows) {
    ASSERT_GE(row.size(), 2u);
    // The ends are where a stitch crosses the outline, off the curve.
    for (std::size_t i = 1; i + 1 < row.size(); ++i) {
      const Point& p = row[i];
      double offset = p.y - (100 + amplitude * std::sin(2 * std::numbers::pi * p.x / period));
      double rows_away = offset / params.row_spacing;
      EXPECT_NEAR(rows_away, std::round(rows_away), 0.05) << p.to_string();
    }
  }
  // Rows cover the square from top to bottom, each inside it.
  geos::PreparedGeometry grown(square.buffer(1e-6));
  double top = 1e9, bottom = -1e9;
  for (const auto& row : rows) {
    for (const Point& p : row) {
      EXPECT_TRUE(grown.contains(geos::Geometry::point(p.x, p.y)));
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  }
  EXPECT_LT(top, 4.0);
  EXPECT_GT(bottom, 196.0);

  std::vector<Stitch> stitches = guided_fill(square, sine_guide(0, 200, 100, amplitude, period), params);
  ASSERT_GT(stitches.size(), 500u);
  for (const Stitch& s : stitches) EXPECT_TRUE(grown.contains(geos::Geometry::point(s.x, s.y))) << s.to_string();
}

TEST(GuidedFill, ParallelOffsetRowsKeepTheirDistance) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  GuidedFillParams params;
  params.row_spacing = 5;
  params.strategy = static_cast<int>(GuidedFillStrategy::ParallelOffset);
  std::vector<Point> guide{{0, 40}, {50, 60}, {100, 40}};
  auto rows = intersect_region_with_grating_guideline(square, guide, params);
  ASSERT_GT(rows.size(), 15u);
  Polyline guide_line(guide);
  for (const auto& row : rows) {
    // Stitch points lie a whole number of row spacings from the guide
    // (measured to the unextended guide, away from its ends).
    for (std::size_t i = 1; i + 1 < row.size(); ++i) {
      const Point& p = row[i];
      if (p.x < 20 || p.x > 80) continue;
      double d = test::distance_to_path(p, guide) / params.row_spacing;
      EXPECT_NEAR(d, std::round(d), 0.1) << p.to_string();
    }
  }
}

TEST(GuidedFill, GuideOutsideTheShapeStillFillsIt) {
  geos::Geometry square = wkt("POLYGON((0 0, 50 0, 50 50, 0 50, 0 0))");
  GuidedFillParams params;
  params.row_spacing = 2;
  // The guide lies beside the shape, 100 units above it.
  auto rows = intersect_region_with_grating_guideline(square, {{0, -100}, {50, -100}}, params);
  ASSERT_GE(rows.size(), 24u);
  double top = 1e9, bottom = -1e9;
  for (const auto& row : rows) {
    for (const Point& p : row) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  }
  EXPECT_LT(top, 2.0);
  EXPECT_GT(bottom, 48.0);
}

TEST(GuidedFill, DegenerateGuidesFallBack) {
  geos::Geometry square = wkt("POLYGON((0 0, 50 0, 50 50, 0 50, 0 0))");
  GuidedFillParams params;
  params.row_spacing = 2;
  // A single point and a zero-length guide give the fallback auto fill,
  // never a crash.
  EXPECT_FALSE(guided_fill(square, {{10, 10}}, params).empty());
  EXPECT_FALSE(guided_fill(square, {{10, 10}, {10, 10}}, params).empty());
  // A shape thinner than the row spacing is sewn around its outline.
  geos::Geometry sliver = wkt("POLYGON((0 0, 50 0, 50 0.5, 0 0.5, 0 0))");
  EXPECT_FALSE(guided_fill(sliver, {{0, 0}, {50, 0}}, params).empty());
}

}  // namespace
}  // namespace velunda
