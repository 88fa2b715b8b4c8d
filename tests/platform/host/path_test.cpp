// Path data: parsing of every command, errors, normalised and cubic forms,
// geometry and printing.
#include "host/path.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "host/drawn_subpaths.hpp"
#include "host/errors.hpp"

namespace velunda::host {
namespace {

// Checks path data from parsing through geometry. Parameterised suites feed strings to Path::parse
// and compare the to_absolute printout, check that strict parsing throws PathError while
// parse_lenient keeps the commands before the fault, and check which subpaths drawn_subpaths
// keeps. Other tests cover shorthand expansion in to_normalized, the round trip through
// CubicSuperPath nodes with in and out handles, arcs split into cubic quarter turns, exact
// bounding boxes, transformed arcs, reversal and number printing. Expected strings are in the
// printer's form: single spaces between command letters and numbers without trailing zeros.
struct ParseCase {
  const char* d;
  const char* absolute;  // to_absolute().to_string()
};

class PathParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PathParse, AbsoluteForm) {
  const ParseCase& c = GetParam();
  // to_absolute resolves relative commands against the current point but keeps the H, V, S, Q, T
  // and A letters.
  EXPECT_EQ(Path::parse(c.d).to_absolute().to_string(), c.absolute) << c.d;
}

// Traced: extra pairs after m are relative linetos, so m 1 1 2 2 3 3 visits (1,1), (3,3), (6,6);
// after Z a relative m counts from the subpath start, (1,1) plus (1,1); a drawing command right
// after Z gets an implicit M at the start; arc flags may be packed without separators.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, PathParse,
    ::testing::Values(ParseCase{"M 10 20 L 30 40", "M 10 20 L 30 40"},
                      ParseCase{"m 10 20 l 5 5", "M 10 20 L 15 25"},
                      ParseCase{"M10,20 30,40 50,60", "M 10 20 L 30 40 L 50 60"},
                      ParseCase{"m 1 1 2 2 3 3", "M 1 1 L 3 3 L 6 6"},
                      ParseCase{"M 0 0 H 10 V 5 h -2 v 3", "M 0 0 H 10 V 5 H 8 V 8"},
                      ParseCase{"M 0 0 C 1 2 3 4 5 6 c 1 1 2 2 3 3", "M 0 0 C 1 2 3 4 5 6 C 6 7 7 8 8 9"},
                      ParseCase{"M 0 0 S 1 2 3 4 s 1 1 2 2", "M 0 0 S 1 2 3 4 S 4 5 5 6"},
                      ParseCase{"M 0 0 Q 1 2 3 4 q 1 1 2 2", "M 0 0 Q 1 2 3 4 Q 4 5 5 6"},
                      ParseCase{"M 0 0 T 1 2 t 1 1", "M 0 0 T 1 2 T 2 3"},
                      ParseCase{"M 0 0 A 5 5 0 1 0 10 0 a 5 5 30 0 1 10 0",
                                "M 0 0 A 5 5 0 1 0 10 0 A 5 5 30 0 1 20 0"},
                      ParseCase{"M0 0a1 1 0 011 1", "M 0 0 A 1 1 0 0 1 1 1"},
                      ParseCase{"M0 0a1,1,0,1,1,1,1", "M 0 0 A 1 1 0 1 1 1 1"},
                      ParseCase{"M-.5.5L1e-3-2E2", "M -0.5 0.5 L 0.001 -200"},
                      ParseCase{"M 1 1 L 2 2 Z m 1 1 l 1 0 z", "M 1 1 L 2 2 Z M 2 2 L 3 2 Z"},
                      ParseCase{"M 1 1 L 5 1 Z L 3 3", "M 1 1 L 5 1 Z M 1 1 L 3 3"},
                      ParseCase{"  \n M +1 +2\tL3 4  ", "M 1 2 L 3 4"}, ParseCase{"", ""}));

struct BadCase {
  const char* d;
  std::size_t kept;  // commands parse_lenient keeps
};

class PathErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(PathErrors, StrictThrowsLenientKeepsPrefix) {
  const BadCase& c = GetParam();
  EXPECT_THROW(Path::parse(c.d), PathError) << c.d;
  // Kept counts: a path must start with a moveto, so L 10 10 keeps nothing; M 0 0 Z 5 keeps M and
  // Z; an arc flag of 2, a short cubic, nan and overflowing numbers stop at the command holding
  // them.
  EXPECT_EQ(Path::parse_lenient(c.d).size(), c.kept) << c.d;
}

INSTANTIATE_TEST_SUITE_P(BrokenData, PathErrors,
                         ::testing::Values(BadCase{"M 10 10 L", 1}, BadCase{"M 1e999 0", 0},
                                           BadCase{"M 0 0 L 1 -1e400", 1}, BadCase{"L 10 10", 0},
                                           BadCase{"M 0 0 X 1 1", 1}, BadCase{"M 0 0 L 1 1 hello", 2},
                                           BadCase{"M 0 0 A 1 1 0 2 0 5 5", 1}, BadCase{"M 0 0 C 1 2 3", 1},
                                           BadCase{"M 0 0 Z 5", 2}, BadCase{"M 0 0 L 1 nan", 1},
                                           BadCase{"M", 0}, BadCase{"garbage", 0}));

TEST(Path, ErrorMessageNamesThePosition) {
  try {
    Path::parse("M 10 10 L");
    FAIL();
  } catch (const PathError& e) {
    // 9 is the length of the input, the point where the line's numbers were expected.
    EXPECT_EQ(e.position(), 9u);
    EXPECT_NE(std::string(e.what()).find("missing numbers"), std::string::npos);
  }
}

TEST(Path, NormalizedExpandsShorthands) {
  // S reflects the previous cubic's second control (2,3) about (4,4) to (6,5); T reflects (12,12)
  // about (14,10) to (16,8); H and V become lines.
  const Path p = Path::parse("M 0 0 C 0 1 2 3 4 4 S 8 8 10 10 Q 12 12 14 10 T 18 10 H 20 V 0");
  EXPECT_EQ(p.to_normalized().to_string(),
            "M 0 0 C 0 1 2 3 4 4 C 6 5 8 8 10 10 Q 12 12 14 10 Q 16 8 18 10 L 20 10 L 20 0");
  // S after something other than a cubic uses the current point.
  EXPECT_EQ(Path::parse("M 1 1 S 2 2 3 3").to_normalized().to_string(), "M 1 1 C 1 1 2 2 3 3");
}

TEST(Path, SuperPathRoundTrip) {
  const Path p = Path::parse("M 0 0 L 10 0 C 10 5 5 10 0 10 Z M 20 20 L 30 30");
  const CubicSuperPath csp = p.to_superpath();
  ASSERT_EQ(csp.size(), 2u);
  // Nodes (0,0), (10,0), (0,10) and the added return to (0,0); the cubic's controls sit on the out
  // handle of node 1 and the in handle of node 2.
  ASSERT_EQ(csp[0].size(), 4u);  // closing segment back to the start added
  EXPECT_EQ(csp[0][1].handle_out, Vector2d(10, 5));
  EXPECT_EQ(csp[0][2].handle_in, Vector2d(5, 10));
  EXPECT_EQ(csp[0][3].point, Vector2d(0, 0));
  EXPECT_EQ(Path::from_superpath(csp).to_superpath(), csp);
  // Converting back prints the closing segment as L 0 0 and drops the Z.
  EXPECT_EQ(Path::from_superpath(csp).to_string(), "M 0 0 L 10 0 C 10 5 5 10 0 10 L 0 0 M 20 20 L 30 30");
  // A subpath already back at its start gets no zero-length segment.
  EXPECT_EQ(Path::parse("M 0 0 L 5 0 L 0 0 Z").to_superpath()[0].size(), 3u);
}

TEST(Path, ArcsBecomeCubicsOnTheCircle) {
  const CubicSuperPath csp = Path::parse("M 10 0 A 10 10 0 1 1 -10 0 A 10 10 0 1 1 10 0").to_superpath();
  ASSERT_EQ(csp.size(), 1u);
  // Two half-circle arcs become four quarter cubics, each sampled to stay within 0.01 of radius
  // 10.
  EXPECT_EQ(csp[0].size(), 5u);  // four quarter turns
  for (std::size_t i = 1; i < csp[0].size(); ++i) {
    const CubicBezier curve{csp[0][i - 1].point, csp[0][i - 1].handle_out, csp[0][i].handle_in,
                            csp[0][i].point};
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) EXPECT_NEAR(curve.point_at(t).length(), 10.0, 0.01);
  }
  // Radii too small for the end points are scaled up; zero radius is a line.
  EXPECT_EQ(arc_to_cubics({0, 0}, 1, 1, 0, false, true, {10, 0}).back()[2], Vector2d(10, 0));
  // A zero radius gives one segment from the start, and coinciding end points give no segments.
  const auto line = arc_to_cubics({0, 0}, 0, 5, 0, false, true, {10, 0});
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0][0], Vector2d(0, 0));
  EXPECT_TRUE(arc_to_cubics({3, 3}, 5, 5, 0, false, true, {3, 3}).empty());
}

// The cubic peaks at 0.75 times 10 = 7.5 and the quadratic at half its control height, 5; the
// sweep from (10,0) to (-10,0) passes y = 10; the ellipse rotated 90 degrees spans 5 in x.
TEST(Path, BoundingBoxIsExactForCurvesAndArcs) {
  struct Case {
    const char* d;
    double left, top, right, bottom;
  } cases[] = {
      {"M 0 0 L 10 5", 0, 0, 10, 5},
      {"M 0 0 C 0 10 10 10 10 0", 0, 0, 10, 7.5},  // peak of the curve at t = 0.5
      {"M 0 0 Q 5 10 10 0", 0, 0, 10, 5},
      {"M 10 0 A 10 10 0 0 1 -10 0", -10, 0, 10, 10},  // lower half circle
      {"M 0 10 A 10 5 90 0 1 0 -10", -5, -10, 0, 10},
      {"M 5 5 h 10 v 10 h -10 z", 5, 5, 15, 15},
  };
  for (const auto& c : cases) {
    const BoundingBox box = Path::parse(c.d).bounding_box();
    EXPECT_NEAR(box.left(), c.left, 1e-9) << c.d;
    EXPECT_NEAR(box.top(), c.top, 1e-9) << c.d;
    EXPECT_NEAR(box.right(), c.right, 1e-9) << c.d;
    EXPECT_NEAR(box.bottom(), c.bottom, 1e-9) << c.d;
  }
  // An empty path has an empty box.
  EXPECT_TRUE(Path().bounding_box().empty());
}

TEST(Path, TransformKeepsArcsOnTheirEllipse) {
  const Path arc = Path::parse("M 10 0 A 10 5 20 0 1 -3 4");
  // Includes a mirror and a general affine matrix, under which the arc must land on the same end
  // point as its transformed cubic form, with boxes within 0.05.
  for (const Transform& t : {Transform::scale(2, 0.5), Transform::rotate(30) * Transform::skew_x(15),
                             Transform::scale(-1, 1), Transform(1, 2, 3, 4, 5, 6)}) {
    // The transformed arc and the transformed cubic approximation agree.
    const CubicSuperPath via_arc = arc.transformed(t).to_superpath();
    const CubicSuperPath via_cubic = Path::from_superpath(arc.to_superpath()).transformed(t).to_superpath();
    const CspNode& a = via_arc[0].back();
    const CspNode& b = via_cubic[0].back();
    EXPECT_TRUE(a.point.is_close(b.point, 1e-9));
    const BoundingBox ba = arc.transformed(t).bounding_box(),
                      bb = Path::from_superpath(arc.to_superpath()).transformed(t).bounding_box();
    EXPECT_NEAR(ba.width(), bb.width(), 0.05);
    EXPECT_NEAR(ba.height(), bb.height(), 0.05);
  }
  // A translated path prints absolute, and H and V become L.
  EXPECT_EQ(Path::parse("m 1 1 h 2 v 2").transformed(Transform::translate(10, 0)).to_string(),
            "M 11 1 L 13 1 L 13 3");
}

TEST(Path, PointsAndSubpaths) {
  const Path p = Path::parse("M 0 0 C 1 1 2 2 3 3 L 4 4 Z m 10 0 l 1 0");
  // End points include Z's return to (0,0); control points include the cubic handles but not that
  // return.
  EXPECT_EQ(p.end_points(), (std::vector<Vector2d>{{0, 0}, {3, 3}, {4, 4}, {0, 0}, {10, 0}, {11, 0}}));
  EXPECT_EQ(p.control_points(),
            (std::vector<Vector2d>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {10, 0}, {11, 0}}));
  const auto subpaths = p.subpaths();
  ASSERT_EQ(subpaths.size(), 2u);
  // The second subpath's m 10 0 counts from the first subpath's start, (0,0).
  EXPECT_EQ(subpaths[1].to_string(), "M 10 0 L 11 0");
}

struct DrawnCase {
  const char* d;
  const char* drawn;  // drawn_subpaths(path).to_absolute().to_string()
};

class PathDrawn : public ::testing::TestWithParam<DrawnCase> {};

TEST_P(PathDrawn, SubpathsWithoutExtentAreLeftOut) {
  const DrawnCase& c = GetParam();
  // Worked case: M 30,30 is dropped but m -20,0 still resolves from it to (10,30); trailing
  // movetos with nothing drawn are dropped, and a line after Z starts a new subpath at the closed
  // start.
  EXPECT_EQ(drawn_subpaths(Path::parse(c.d)).to_absolute().to_string(), c.drawn) << c.d;
}

INSTANTIATE_TEST_SUITE_P(
    MovetoForms, PathDrawn,
    ::testing::Values(
        // The circle form many editors write: the relative moveto still
        // counts from the dropped absolute one.
        DrawnCase{"M 30,30 m -20,0 a 20,20 0 1 0 40,0 a 20,20 0 1 0 -40,0 Z",
                  "M 10 30 A 20 20 0 1 0 50 30 A 20 20 0 1 0 10 30 Z"},
        DrawnCase{"M 30,80 M 10,80 L 50,80", "M 10 80 L 50 80"},
        DrawnCase{"M 70,80 L 110,80 M 90,95", "M 70 80 L 110 80"},
        DrawnCase{"M 1 1 M 2 2 M 0 0 H 5", "M 0 0 H 5"},
        // A dot (or one manual stitch) has a drawing command and stays.
        DrawnCase{"M 1 1 L 1 1 M 2 2 M 3 3 3 3", "M 1 1 L 1 1 M 3 3 L 3 3"},
        DrawnCase{"M 1 1 Z m 1 1", "M 1 1 Z"},
        DrawnCase{"M 0 0 L 4 0 Z l 0 4", "M 0 0 L 4 0 Z M 0 0 L 0 4"},
        DrawnCase{"M 5 5", ""}));

TEST(Path, Reverse) {
  // Reversal also flips an arc's sweep flag and the order of subpaths; a closed subpath keeps its
  // start point and gains an explicit line back before Z.
  EXPECT_EQ(Path::parse("M 0 0 L 1 0 C 2 0 3 1 3 2").reversed().to_string(), "M 3 2 C 3 1 2 0 1 0 L 0 0");
  EXPECT_EQ(Path::parse("M 0 0 L 4 0 L 4 4 Z").reversed().to_string(), "M 0 0 L 4 4 L 4 0 L 0 0 Z");
  EXPECT_EQ(Path::parse("M 0 0 A 5 5 0 0 1 10 0").reversed().to_string(), "M 10 0 A 5 5 0 0 0 0 0");
  EXPECT_EQ(Path::parse("M 0 0 L 1 0 M 5 5 L 6 6").reversed().to_string(), "M 6 6 L 5 5 M 1 0 L 0 0");
  const Path twice = Path::parse("M 0 0 Q 1 2 3 3 L 7 1").reversed().reversed();
  EXPECT_EQ(twice.to_string(), "M 0 0 Q 1 2 3 3 L 7 1");
}

TEST(Path, CompactPrinting) {
  Path p;
  p.move_to({0.1 + 0.2, -0.0}).line_to({1e-7, 123456.5});
  // 0.1 + 0.2 prints as 0.3, negative zero as 0 and 1e-7 in exponent form.
  EXPECT_EQ(p.to_string(), "M 0.3 0 L 1e-07 123456.5");
}

}  // namespace
}  // namespace velunda::host
