// Row fill: grating positions and boundary rules (checked against a GEOS
// intersection on random polygons), the staggered stitch grid, row ends and
// the legacy fill's grouping of runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fill_test_shapes.hpp"
#include "stitch_test_helpers.hpp"
#include "stitches/row_fill.hpp"
#include "utils/geometry.hpp"

namespace velunda {
namespace {

using test::MM;

// Shorthand so each case can give its shape as WKT text.
geos::Geometry wkt(const char* text) { return geos::Geometry::from_wkt(text); }

// The grating as GEOS intersections of long lines, merged into intervals
// along east, for comparison with the scanline.
std::vector<std::vector<std::pair<double, double>>> reference_grating(const geos::GeometryView& shape, double angle,
                                                                     double spacing) {
  // Builds the expected rows without the scanline: one long line per grating position, cut by
  // GEOS, each piece reduced to its interval along east, so the two methods can be compared span
  // by span.
  std::vector<std::vector<std::pair<double, double>>> rows;
  geos::Bounds b = shape.bounds();
  Point c{(b.minx + b.maxx) / 2, (b.miny + b.maxy) / 2};
  // Half the bounding box diagonal plus one, so a line from c - e*h to c + e*h reaches past the
  // shape at any angle.
  double h = std::hypot(b.width(), b.height()) / 2 + 1;
  Point n = north(angle), e = east(angle);
  // The shape's extent along north, measured from c; the exterior's coordinates bound any holes
  // too.
  double start = INFINITY, end = -INFINITY;
  for (const geos::Coord& k : shape.exterior().coords()) {
    double v = (Point{k.x, k.y} - c) * n;
    start = std::min(start, v);
    end = std::max(end, v);
  }
  // start + n*c is the absolute north position, so removing its remainder puts the first row on
  // the global grid of multiples of spacing. std::fmod keeps the sign of its argument, hence the
  // fix for negatives. Example: absolute 7.3 with spacing 3 gives m = 1.3 and a first row at 6.
  double m = std::fmod(start + n * c, spacing);
  if (m < 0) m += spacing;
  start -= m;
  // Strictly below end, so a row lying on the far edge of the extent is never tried.
  for (int k = 0; start + k * spacing < end; ++k) {
    double y = start + k * spacing;
    Point a = c + n * y - e * h, z = c + n * y + e * h;
    geos::Geometry line = geos::Geometry::line_string({{a.x, a.y}, {z.x, z.y}});
    geos::Geometry cut = ensure_multi_line_string(line.intersection(shape));
    std::vector<std::pair<double, double>> spans;
    for (const geos::GeometryView& piece : cut.members()) {
      double lo = INFINITY, hi = -INFINITY;
      for (const geos::Coord& k2 : piece.coords()) {
        double w = Point{k2.x, k2.y} * e;
        lo = std::min(lo, w);
        hi = std::max(hi, w);
      }
      // A piece of zero length (the line only touching a vertex) gives no span.
      if (hi > lo) spans.emplace_back(lo, hi);
    }
    // GEOS may split one row into touching pieces; sorting and merging them within 1e-9 gives one
    // span per inside stretch. Example: (0, 3) and (3, 10) merge to (0, 10).
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<double, double>> merged;
    for (auto s : spans) {
      if (!merged.empty() && s.first <= merged.back().second + 1e-9) {
        merged.back().second = std::max(merged.back().second, s.second);
      } else {
        merged.push_back(s);
      }
    }
    // Only rows with at least one span are counted, so the row count compares with the scanline's.
    if (!merged.empty()) rows.push_back(merged);
  }
  return rows;
}

// Rows sit at global multiples of the spacing, not at the shape's edge: with the square spanning y
// 1 to 11 and spacing 3, the rows fall at 3, 6 and 9, each one run from x 0 to x 10.
TEST(Grating, SquareRowsAtGlobalPositions) {
  auto rows = intersect_region_with_grating(wkt("POLYGON((0 1, 10 1, 10 11, 0 11, 0 1))"), 0, 3);
  ASSERT_EQ(rows.size(), 3u);
  double expected_y[] = {3, 6, 9};
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(rows[i].size(), 1u);
    ASSERT_EQ(rows[i][0].size(), 2u);
    EXPECT_NEAR(rows[i][0].front().x, 0, 1e-9);
    EXPECT_NEAR(rows[i][0].back().x, 10, 1e-9);
    EXPECT_NEAR(rows[i][0].front().y, expected_y[i], 1e-9);
    EXPECT_NEAR(rows[i][0].back().y, expected_y[i], 1e-9);
  }
}

TEST(Grating, EdgeCasesOfTheBoundary) {
  struct Case {
    const char* name;
    const char* shape;
    std::vector<double> row_ys;
  };
  const Case cases[] = {
      // The row at y = 0 only touches the top vertex.
      {"vertex touch", "POLYGON((5 0, 10 5, 5 10, 0 5, 5 0))", {3, 6, 9}},
      // A row on the top edge includes it; the row at the bottom edge is not
      // tried (y < end).
      {"row on top edge", "POLYGON((0 0, 10 0, 10 9, 0 9, 0 0))", {0, 3, 6}},
      // A row on the bottom edge of a notch that opens downwards includes
      // the edge, so the row is one run.
      {"row along a notch edge", "POLYGON((0 0, 10 0, 10 10, 7 10, 7 3, 3 3, 3 10, 0 10, 0 0))", {0, 3, 6, 9}},
      {"zero height", "POLYGON((0 2, 10 2, 20 2, 0 2))", {}},
  };
  // For every case, the row count and the y of the first point of each row.
  for (const Case& c : cases) {
    auto rows = intersect_region_with_grating(wkt(c.shape), 0, 3);
    ASSERT_EQ(rows.size(), c.row_ys.size()) << c.name;
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_NEAR(rows[i][0][0].y, c.row_ys[i], 1e-9) << c.name;
  }
  // The notch's bottom edge runs along y = 3 from x 3 to 7, and its sides rise from there to y =
  // 10.
  auto notch = intersect_region_with_grating(wkt(cases[2].shape), 0, 3);
  EXPECT_EQ(notch[1].size(), 1u) << "row y=3 lies on the notch's edge";
  EXPECT_EQ(notch[2].size(), 2u) << "row y=6 crosses the notch";
}

// Moving the shape along north by 6, three spacings of 2.0, must move every row by exactly 6 and
// keep their number.
TEST(Grating, ShiftInvariance) {
  geos::Geometry shape = test::circle_ring(20, 20, 15, 40);
  auto base = intersect_region_with_grating(shape, 0.3, 2.0);
  Point n = north(0.3);
  auto shifted = intersect_region_with_grating(shape.translate(n.x * 6.0, n.y * 6.0), 0.3, 2.0);
  ASSERT_EQ(base.size(), shifted.size());
  for (std::size_t i = 0; i < base.size(); ++i) {
    EXPECT_NEAR(base[i][0][0] * n + 6.0, shifted[i][0][0] * n, 1e-9);
  }
  // Half a spacing: rows stay at the same absolute positions.
  auto half = intersect_region_with_grating(shape.translate(n.x * 1.0, n.y * 1.0), 0.3, 2.0);
  // After a move of one unit, half a spacing, every row still projects onto north as a whole
  // multiple of 2.
  for (const auto& row : half) {
    double k = (row[0][0] * n) / 2.0;
    EXPECT_NEAR(k, std::round(k), 1e-9);
  }
}

// Flipping reverses both each run and the order of runs in a row: run k of the plain row matches
// run size - 1 - k of the flipped one, with its ends swapped.
TEST(Grating, FlipReversesRunsAndTheirOrder) {
  geos::Geometry u = wkt("POLYGON((0 0, 10 0, 10 10, 20 10, 20 0, 30 0, 30 20, 0 20, 0 0))");
  auto plain = intersect_region_with_grating(u, 0, 3);
  auto flipped = intersect_region_with_grating(u, 0, 3, std::nullopt, true);
  ASSERT_EQ(plain.size(), flipped.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    ASSERT_EQ(plain[i].size(), flipped[i].size());
    for (std::size_t k = 0; k < plain[i].size(); ++k) {
      const auto& a = plain[i][k];
      const auto& b = flipped[i][plain[i].size() - 1 - k];
      EXPECT_EQ(a.front(), b.back());
      EXPECT_EQ(a.back(), b.front());
    }
  }
}

// With an end spacing of 2.0 the gap starts at the row spacing of 1.0 near the first row and
// approaches, without passing, 2.0 at the last.
TEST(Grating, EndRowSpacingGrowsTowardsTheFarSide) {
  auto rows = intersect_region_with_grating(wkt("POLYGON((0 0, 10 0, 10 300, 0 300, 0 0))"), 0, 1.0, 2.0);
  ASSERT_GT(rows.size(), 10u);
  double first_gap = rows[1][0][0].y - rows[0][0][0].y;
  double last_gap = rows[rows.size() - 1][0][0].y - rows[rows.size() - 2][0][0].y;
  EXPECT_NEAR(first_gap, 1.0, 0.01);
  EXPECT_GT(last_gap, 1.95);
  EXPECT_LE(last_gap, 2.0);
}

// The scanline must agree with GEOS on which parts of each row lie inside.
TEST(Grating, AgreesWithGeosIntersection) {
  // A fixed seed makes each trial's polygon, and so any failure, reproducible.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> radius(20, 60), angle_dist(-3, 3);
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<geos::Coord> pts;
    int n = 5 + trial % 17;
    for (int i = 0; i < n; ++i) {
      // Vertices at even angles around (100, 100) with radii of at least 20, so the optional hole
      // of radius 8 lies inside; invalid polygons are skipped below.
      double a = 2 * M_PI * i / n;
      double r = radius(rng);
      pts.push_back({100 + r * std::cos(a), 100 + r * std::sin(a)});
    }
    pts.push_back(pts.front());
    std::vector<std::vector<geos::Coord>> holes;
    if (trial % 3 == 0) holes.push_back(test::circle_coords(100, 100, 8, 9, true));
    geos::Geometry shape = geos::Geometry::polygon(pts, holes);
    if (!shape.is_valid()) continue;
    double angle = angle_dist(rng);
    auto rows = intersect_region_with_grating(shape, angle, 1.7);
    auto reference = reference_grating(shape, angle, 1.7);
    ASSERT_EQ(rows.size(), reference.size()) << "trial " << trial;
    Point e = east(angle);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::vector<std::pair<double, double>> spans;
      // Each run is reduced to its end positions along east and sorted, matching the reference's
      // form.
      for (const auto& run : rows[i]) spans.emplace_back(run.front() * e, run.back() * e);
      std::sort(spans.begin(), spans.end());
      ASSERT_EQ(spans.size(), reference[i].size()) << "trial " << trial << " row " << i;
      for (std::size_t k = 0; k < spans.size(); ++k) {
        EXPECT_NEAR(spans[k].first, reference[i][k].first, 1e-7);
        EXPECT_NEAR(spans[k].second, reference[i][k].second, 1e-7);
      }
    }
  }
}

// Spacings that are zero, negative, NaN, infinite or very small for the shape throw
// std::invalid_argument, as does a NaN angle.
TEST(Grating, RefusesWhatWouldNeverEnd) {
  geos::Geometry square = wkt("POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))");
  for (double spacing : {0.0, -1.0, double(NAN), double(INFINITY)}) {
    EXPECT_THROW(intersect_region_with_grating(square, 0, spacing), std::invalid_argument) << spacing;
  }
  EXPECT_THROW(intersect_region_with_grating(square, 0, 1e-6), std::invalid_argument);
  EXPECT_THROW(intersect_region_with_grating(square, NAN, 1), std::invalid_argument);
  // A negative end spacing counts as none instead of walking backwards.
  EXPECT_EQ(intersect_region_with_grating(square, 0, 1, -5.0).size(), 10u);
  // An empty polygon and a shape with no area give no rows rather than an error.
  EXPECT_TRUE(intersect_region_with_grating(geos::Geometry::empty(geos::GeometryType::Polygon), 0, 1).empty());
  EXPECT_TRUE(intersect_region_with_grating(wkt("LINESTRING(0 0, 10 10)"), 0, 1).empty());
}

// With staggers 4, row r's grid is offset by (r mod 4) * L / 4, mod taken non-negative. Example:
// row 1 has offset 3, so x = 5.3 snaps back to 3; row -5 has phase 3, offset 9, and 5.3 snaps back
// to -3. The result lies in (p.x - L, p.x].
TEST(Stagger, PhasesRepeatAfterStaggersRows) {
  const double L = 12.0, spacing = 1.0;
  for (int row : {-5, -1, 0, 1, 2, 3, 4, 7}) {
    Point p{5.3, static_cast<double>(row)};
    Point q = adjust_stagger(p, 0, spacing, L, 4);
    double phase = std::fmod(static_cast<double>(row), 4.0);
    if (phase < 0) phase += 4.0;
    double expected_offset = phase * L / 4;
    double grid = std::fmod(q.x - expected_offset, L);
    if (grid < 0) grid += L;
    // Either distance to a grid point counts, since fmod can land just under L through rounding.
    EXPECT_NEAR(std::min(grid, L - grid), 0.0, 1e-9) << "row " << row;
    EXPECT_LE(q.x, p.x + 1e-12);
    EXPECT_GT(q.x, p.x - L);
    EXPECT_EQ(q.y, p.y);
  }
  // Staggers 0 counts as 1: every row on the same grid.
  EXPECT_EQ(adjust_stagger({5.3, 1}, 0, 1, L, 0).x, adjust_stagger({5.3, 2}, 0, 1, L, 0).x);
}

// The first stitch carries the row start tag and the inner ones the row tag; the last stitch is
// only checked in skip_last cases, where it must not be b.
TEST(StitchRow, TagsGridAndEnds) {
  struct Case {
    const char* name;
    Point a, b;
    bool skip_last;
    std::size_t count;
  };
  const double L = 10.0;
  const Case cases[] = {
      {"long row", {0, 0}, {35, 0}, false, 6},  // start, 10, 20, 30 (0 duplicates start), end
      {"skip last", {0, 0}, {35, 0}, true, 5},
      {"short row", {1, 0}, {4, 0}, false, 2},     // only start and end
      {"end too close", {0, 0}, {30.2, 0}, false, 5},  // end 0.2 from the stitch at 30
      {"zero length", {3, 3}, {3, 3}, false, 1},
  };
  for (const Case& c : cases) {
    std::vector<Stitch> stitches;
    stitch_row(stitches, c.a, c.b, 0, 1.0, L, 1, c.skip_last);
    ASSERT_EQ(stitches.size(), c.count) << c.name;
    EXPECT_TRUE(stitches.front().has_tag(FILL_ROW_START_TAG)) << c.name;
    EXPECT_EQ(stitches.front().position(), c.a) << c.name;
    for (std::size_t i = 1; i + 1 < stitches.size(); ++i) EXPECT_TRUE(stitches[i].has_tag(FILL_ROW_TAG)) << c.name;
    if (c.skip_last) {
      EXPECT_NE(stitches.back().position(), c.b) << c.name;
    }
  }
  // Backwards rows use the same grid.
  std::vector<Stitch> back;
  // A row from 35 back to 0 hits the same grid points as a forward row: 35, 30, 20, 10 and then 0.
  stitch_row(back, {35, 0}, {0, 0}, 0, 1.0, L, 1, false);
  ASSERT_EQ(back.size(), 5u);
  EXPECT_NEAR(back[1].x, 30, 1e-9);
  EXPECT_NEAR(back[3].x, 10, 1e-9);
}

// The same seed gives the same row and another seed a different one; unlike the grid mode, the
// inner stitches carry no tags.
TEST(StitchRow, RandomModeIsSeededAndUntagged) {
  std::vector<Stitch> a, b, c;
  stitch_row(a, {0, 0}, {100, 0}, 0, 1, 10, 4, false, true, 0.2, "seed");
  stitch_row(b, {0, 0}, {100, 0}, 0, 1, 10, 4, false, true, 0.2, "seed");
  stitch_row(c, {0, 0}, {100, 0}, 0, 1, 10, 4, false, true, 0.2, "other");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  for (std::size_t i = 1; i + 1 < a.size(); ++i) EXPECT_TRUE(a[i].tags.empty());
}

// Zero, negative or NaN stitch lengths give a row of its start and end only.
TEST(StitchRow, BadStitchLengthGivesEndsOnly) {
  for (double L : {0.0, -1.0, double(NAN)}) {
    std::vector<Stitch> stitches;
    stitch_row(stitches, {0, 0}, {50, 0}, 0, 1, L, 4, false);
    EXPECT_EQ(stitches.size(), 2u) << L;
  }
}

// The U gives three groups; reversing returns them in the opposite order, each with its stitches
// reversed.
TEST(LegacyFill, UShapeGivesThreeColumnsAndReverses) {
  // Opens upwards on screen (y down): arms at the top, bottom part below.
  geos::Geometry u = wkt("POLYGON((0 0, 10 0, 10 20, 20 20, 20 0, 30 0, 30 30, 0 30, 0 0))");
  auto forward = legacy_fill(u, 0, 2, std::nullopt, 5, false, false, 4, false);
  ASSERT_EQ(forward.size(), 3u);
  auto reversed = legacy_fill(u, 0, 2, std::nullopt, 5, false, true, 4, false);
  ASSERT_EQ(reversed.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    std::vector<Stitch> expected(forward[2 - i].rbegin(), forward[2 - i].rend());
    EXPECT_EQ(reversed[i], expected);
  }
  // Every stitch of the legacy fill lies inside the shape.
  for (const auto& list : forward)
    for (const Stitch& s : list) EXPECT_LE(test::distance_to(u, s.position()), 1e-9);
}

// Five rows at y 0 to 8; both ends of each row carry the row start tag, hence ten points. The
// first row runs left to right and the second comes back right to left.
TEST(LegacyFill, RowsAlternateDirection) {
  auto lists = legacy_fill(wkt("POLYGON((0 0, 40 0, 40 10, 0 10, 0 0))"), 0, 2, std::nullopt, 7, false, false, 4, false);
  ASSERT_EQ(lists.size(), 1u);
  std::vector<Point> ends;
  for (const Stitch& s : lists[0])
    if (s.has_tag(FILL_ROW_START_TAG)) ends.push_back(s.position());
  ASSERT_EQ(ends.size(), 10u);
  EXPECT_EQ(ends[0].x, 0);
  EXPECT_EQ(ends[1].x, 40);
  EXPECT_EQ(ends[2].x, 40);
  EXPECT_EQ(ends[3].x, 0);
}

}  // namespace
}  // namespace velunda
