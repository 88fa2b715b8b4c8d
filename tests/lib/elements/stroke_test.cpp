// Stroke element: needle positions of each method on tiny documents,
// parameter readings, clipping, cutwork colours, validation messages and
// bad input.
#include "elements/stroke.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "exceptions.hpp"
#include "host/document.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "svg/tags.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

constexpr double MM = PIXELS_PER_MM;

// The body sits in a group scaled to millimetres, so path data reads in mm
// and stitches come out in pixels. (A viewBox in mm would round the scale to
// six decimals, which shifts needle positions by a few nanometres.)
std::unique_ptr<host::Document> load(const std::string& body) {
  register_velunda_namespace();
  // The root declares the svg, velunda and inkscape prefixes, so a body can use velunda:
  // attributes without declaring them. Everything in the body, including any defs and clip paths,
  // sits inside the millimetre group.
  return host::Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace' "
      "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape'>"
      "<g transform='scale(3.7795275590551185)'>" +
      body + "</g></svg>");
}

// Every path built here has a red stroke 0.1 wide and no fill, which is why the colour checks
// expect #FF0000. The extra attributes are pasted in raw, so a case can add velunda: parameters,
// clip-path or transform. The id defaults to "p", matching the defaults of stroke() and stitch().
std::string path(const std::string& d, const std::string& attributes = "", const std::string& id = "p") {
  return "<path id='" + id + "' d='" + d + "' style='fill:none;stroke:#ff0000;stroke-width:0.1' " + attributes +
         "/>";
}

// Design owns the document so that the elements behind each Stroke stay alive while the test uses
// them. stroke() makes a new Stroke on each call, so two calls with one id give two separate
// objects.
struct Design {
  std::unique_ptr<host::Document> document;
  std::unique_ptr<Stroke> stroke(const std::string& id = "p") const {
    return std::make_unique<Stroke>(document->get_element_by_id(id));
  }
};

Design design(const std::string& body) { return {load(body)}; }

// Converts pixel positions back to millimetres, so expectations can be written in the path data's
// own coordinates.
std::vector<Point> in_mm(const std::vector<Stitch>& stitches) {
  std::vector<Point> out;
  for (const Stitch& s : stitches) out.push_back(s.position() / MM);
  return out;
}

std::vector<Point> in_mm(const StitchGroup& group) { return in_mm(group.stitches); }

// The size check is a fatal assert, so when the counts differ the loop never indexes past either
// vector. Each axis is compared separately within the tolerance (1e-6 mm by default), and each
// failure is tagged with its stitch index.
void expect_points(const std::vector<Point>& actual, const std::vector<Point>& expected, double tolerance = 1e-6) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "stitch " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "stitch " << i;
  }
}

// The Stroke is a temporary that lasts only for this call; the groups are returned by value. Both
// arguments are nullptr here, as in every call in this file.
std::vector<StitchGroup> stitch(const Design& d, const std::string& id = "p") {
  return d.stroke(id)->to_stitch_groups(nullptr, nullptr);
}

// ------------------------------------------------------------ running stitch

TEST(StrokeRunningStitch, DividesStraightLineIntoEqualStitches) {
  // Each case pairs the length attribute, as text, with the expected needle positions in mm on a
  // 10 mm line.
  struct Case {
    const char* length_mm;
    std::vector<Point> expected;
  } cases[] = {
      {"2.5", {{0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}, {10, 0}}},
      // 3 mm does not divide 10 mm: four equal stitches of 2.5 mm instead.
      {"3", {{0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}, {10, 0}}},
      {"5", {{0, 0}, {5, 0}, {10, 0}}},
      {"20", {{0, 0}, {10, 0}}},
  };
  // Each case gets its own document, and SCOPED_TRACE labels any failure with the length being
  // tried.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length_mm);
    // Traced: 2.5 mm divides 10 mm into four stitches (five positions), and 5 mm gives two. 20 mm
    // is longer than the line, so one stitch joins the two ends.
    auto d = design(path("M 0,0 L 10,0", std::string("velunda:running_stitch_length_mm='") + c.length_mm + "'"));
    auto groups = stitch(d);
    ASSERT_EQ(groups.size(), 1u);
    expect_points(in_mm(groups[0]), c.expected);
  }
}

// A line that is a whole number of stitch lengths long gets exactly that
// many stitches in documents whose scale is formed from six decimals (mm,
// in) as well as in plain pixel documents, and with lengths (2.54 mm) that
// carry binary rounding noise themselves.
TEST(StrokeRunningStitch, WholeMultiplesOfTheLengthGiveThatManyStitches) {
  // Each case expects 10 or 50 stitches. In mm, 20 units at 2 mm gives 10. In mm_diagonal the
  // offset (12,16) is 20 mm long, giving 10. In in, 1 inch is 25.4 mm, and at 2.54 mm that gives
  // 10. In px, 75.59… px is 20 mm, giving 10. In px_no_viewbox, 94.49… px is 25 mm, and at 0.5 mm
  // that gives 50.
  struct Case {
    const char* label;
    const char* root;  // size attributes of the root
    const char* d;     // in user units of that root
    const char* length_mm;
    std::size_t stitches;
  } cases[] = {
      {"mm", "width='200mm' height='200mm' viewBox='0 0 200 200'", "M 10,10 H 30", "2", 10},
      {"mm_diagonal", "width='210mm' height='297mm' viewBox='0 0 210 297'", "M 10,10 L 22,26", "2", 10},
      {"in", "width='8in' height='8in' viewBox='0 0 8 8'", "M 1,1 H 2", "2.54", 10},
      {"px", "width='800' height='800' viewBox='0 0 800 800'", "M 0,0 H 75.59055118110237", "2", 10},
      {"px_no_viewbox", "width='800' height='800'", "M 0,0 H 94.48818897637796", "0.5", 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // These documents skip load(), so the namespace is registered here and no millimetre group
    // wraps the path. The root's own size attributes alone set the scale.
    register_velunda_namespace();
    auto document = host::Document::load_string(
        std::string("<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace' ") +
        c.root + "><path id='p' d='" + c.d + "' style='fill:none;stroke:#000' velunda:running_stitch_length_mm='" +
        c.length_mm + "'/></svg>");
    Stroke stroke(document->get_element_by_id("p"));
    auto groups = stroke.to_stitch_groups(nullptr, nullptr);
    ASSERT_EQ(groups.size(), 1u);
    const auto& stitches = groups[0].stitches;
    // One more position than stitches, because the first position is the start point itself.
    ASSERT_EQ(stitches.size(), c.stitches + 1);
    // The expected step in pixels is the mm length times MM. Every consecutive pair of positions
    // must be that far apart, to within 1e-4 px.
    const double expected = std::stod(c.length_mm) * MM;
    for (std::size_t i = 1; i < stitches.size(); ++i) {
      EXPECT_NEAR(stitches[i].position().distance(stitches[i - 1].position()), expected, 1e-4);
    }
  }
}

TEST(StrokeRunningStitch, DefaultLengthIsTwoAndAHalfMillimetres) {
  // No length attribute is given, so the 10 mm vertical line falls back to the default and gets
  // four stitches.
  auto d = design(path("M 0,0 L 0,10"));
  auto groups = stitch(d);
  ASSERT_EQ(groups.size(), 1u);
  expect_points(in_mm(groups[0]), {{0, 0}, {0, 2.5}, {0, 5}, {0, 7.5}, {0, 10}});
}

TEST(StrokeRunningStitch, GroupCarriesColourLocksAndForceFlag) {
  // With ties='2', only the second (end) lock stitch is expected and the first stays empty. The
  // force flag is read from the text 'true' and carried onto the group.
  auto d = design(path("M 0,0 L 10,0", "velunda:ties='2' velunda:force_lock_stitches='true'"));
  auto groups = stitch(d);
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_TRUE(groups[0].color.has_value());
  EXPECT_EQ(groups[0].color->to_hex_str(), "#FF0000");
  EXPECT_FALSE(groups[0].lock_stitches.first.has_value());
  EXPECT_TRUE(groups[0].lock_stitches.second.has_value());
  EXPECT_TRUE(groups[0].force_lock_stitches);
}

TEST(StrokeRunningStitch, OneGroupPerSubpath) {
  // The second M starts a new subpath, and each subpath becomes its own group. At 5 mm, each 5 mm
  // segment is a single stitch.
  auto d = design(path("M 0,0 L 5,0 M 0,10 L 5,10", "velunda:running_stitch_length_mm='5'"));
  auto groups = stitch(d);
  ASSERT_EQ(groups.size(), 2u);
  expect_points(in_mm(groups[0]), {{0, 0}, {5, 0}});
  expect_points(in_mm(groups[1]), {{0, 10}, {5, 10}});
}

TEST(StrokeRunningStitch, RepeatsRunBackAndForth) {
  // Traced: 1, 0 and -4 all give a single pass, so values below 1 act as 1. A value of 2 runs out
  // and back, and the turning point {10,0} appears twice in a row. A value of 3 adds a third
  // forward pass, again doubling the end where it turns.
  struct Case {
    const char* repeats;
    std::vector<Point> expected;
  } cases[] = {
      {"1", {{0, 0}, {5, 0}, {10, 0}}},
      {"0", {{0, 0}, {5, 0}, {10, 0}}},
      {"-4", {{0, 0}, {5, 0}, {10, 0}}},
      {"2", {{0, 0}, {5, 0}, {10, 0}, {10, 0}, {5, 0}, {0, 0}}},
      {"3", {{0, 0}, {5, 0}, {10, 0}, {10, 0}, {5, 0}, {0, 0}, {0, 0}, {5, 0}, {10, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repeats);
    auto d = design(path("M 0,0 L 10,0",
                         std::string("velunda:running_stitch_length_mm='5' velunda:repeats='") + c.repeats + "'"));
    auto groups = stitch(d);
    ASSERT_EQ(groups.size(), 1u);
    expect_points(in_mm(groups[0]), c.expected);
  }
}

TEST(StrokeRunningStitch, BeanStitchPatterns) {
  // a, b, c and e are the running-stitch positions 5 mm apart on a 15 mm line.
  const Point a{0, 0}, b{5, 0}, c{10, 0}, e{15, 0};
  struct Case {
    const char* pattern;
    std::vector<Point> expected;
  } cases[] = {
      {"0", {a, b, c, e}},
      {"1", {a, b, a, b, c, b, c, e, c, e}},
      {"1 0", {a, b, a, b, c, e, c, e}},
      {"2", {a, b, a, b, a, b, c, b, c, b, c, e, c, e, c, e}},
      // An unparsable pattern reads as "0".
      {"1 x", {a, b, c, e}},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.pattern);
    auto d = design(path("M 0,0 L 15,0", std::string("velunda:running_stitch_length_mm='5' "
                                                     "velunda:bean_stitch_repeats='") +
                                             cs.pattern + "'"));
    auto groups = stitch(d);
    ASSERT_EQ(groups.size(), 1u);
    expect_points(in_mm(groups[0]), cs.expected);
  }
}

TEST(StrokeRunningStitch, UnknownMethodSewsRunningStitch) {
  // An unrecognised method name still produces plain running stitch: a 10 mm line at 5 mm gives
  // three positions.
  auto d = design(path("M 0,0 L 10,0", "velunda:stroke_method='sparkle' velunda:running_stitch_length_mm='5'"));
  auto groups = stitch(d);
  ASSERT_EQ(groups.size(), 1u);
  expect_points(in_mm(groups[0]), {{0, 0}, {5, 0}, {10, 0}});
}

TEST(StrokeRunningStitch, RandomLengthsFollowTheSeed) {
  // Builds the attributes that turn on random lengths with 30 % jitter and a given seed.
  auto attrs = [](const char* seed) {
    return std::string("velunda:enable_random_stitch_length='true' velunda:random_stitch_length_jitter_percent='30' "
                       "velunda:random_seed='") +
           seed + "'";
  };
  // Three identical 40 mm lines: a and b share the seed "abc", and c uses "xyz".
  auto d = design(path("M 0,0 L 40,0", attrs("abc"), "a") + path("M 0,0 L 40,0", attrs("abc"), "b") +
                  path("M 0,0 L 40,0", attrs("xyz"), "c"));
  // .at(0) throws instead of reading an empty vector if no group comes back.
  auto a = in_mm(stitch(d, "a").at(0));
  auto b = in_mm(stitch(d, "b").at(0));
  auto c = in_mm(stitch(d, "c").at(0));
  expect_points(a, b);
  // The size comparison runs first, so std::equal never reads past the end of c. The check passes
  // if the counts differ or any position differs.
  EXPECT_FALSE(a.size() == c.size() && std::equal(a.begin(), a.end(), c.begin()));
  // Randomness must not move the ends: the first and last positions stay at 0 and 40 mm.
  EXPECT_NEAR(a.front().x, 0.0, 1e-9);
  EXPECT_NEAR(a.back().x, 40.0, 1e-9);
  // No step may exceed the default 2.5 mm plus 30 %, that is 3.25 mm.
  for (std::size_t i = 1; i < a.size(); ++i) EXPECT_LE(a[i].x - a[i - 1].x, 2.5 * 1.3 + 1e-6);
}

// ------------------------------------------------------------ zig-zag

TEST(StrokeZigzag, PeaksAlternateSidesWithPullCompensation) {
  // Stroke width 3 mm; points 0.2 mm apart along +x; odd points move by
  // 1.5 + 0.2 mm to one side, even points by 1.5 + 0.4 mm to the other.
  auto d = design(
      "<path id='p' d='M 0,0 L 2,0' style='fill:none;stroke:#000000;stroke-width:3' "
      "velunda:stroke_method='zigzag_stitch' velunda:zigzag_spacing_mm='0.4' "
      "velunda:stroke_pull_compensation_mm='0.2 0.4'/>");
  auto groups = stitch(d);
  ASSERT_EQ(groups.size(), 1u);
  auto points = in_mm(groups[0]);
  // A 2 mm line with a peak every 0.2 mm gives 10 steps, so 11 positions.
  ASSERT_EQ(points.size(), 11u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    // Each running stitch may overshoot by a micrometre's fraction.
    EXPECT_NEAR(points[i].x, 0.2 * static_cast<double>(i), 1e-5);
    // The last position lands back on the path at y = 0. The others alternate by index parity,
    // with index 0 counted as even.
    double expected_y = i + 1 == points.size() ? 0.0 : (i % 2 == 1 ? -1.7 : 1.9);
    EXPECT_NEAR(points[i].y, expected_y, 1e-6);
  }
}

TEST(StrokeZigzag, SinglePullCompensationAppliesToBothSides) {
  auto d = design(
      "<path id='p' d='M 0,0 L 0.4,0' style='fill:none;stroke:#000000;stroke-width:1' "
      "velunda:stroke_method='zigzag_stitch' velunda:zigzag_spacing_mm='0.4' "
      "velunda:stroke_pull_compensation_mm='0.25'/>");
  auto groups = stitch(d);
  ASSERT_EQ(groups.size(), 1u);
  expect_points(in_mm(groups[0]), {{0, 0.75}, {0.2, -0.75}, {0.4, 0}});
}

// ------------------------------------------------------------ manual stitch

TEST(StrokeManual, EveryNodeIsANeedlePosition) {
  // The curve's control points are not stitched.
  auto d = design(path("M 0,0 C 0,5 10,5 10,0 L 20,0", "velunda:stroke_method='manual_stitch'"));
  auto groups = stitch(d);
  ASSERT_EQ(groups.size(), 1u);
  expect_points(in_mm(groups[0]), {{0, 0}, {10, 0}, {20, 0}});
}

// The 10 mm segment is split into equal pieces no longer than the maximum. With 3 it becomes four
// of 2.5, since three would be too long. With 0.5 it becomes 20 pieces, and the 2 mm segment
// becomes 4. With 2, the 2 mm segment already fits and stays whole. With 0 or -1, no splitting
// happens.
TEST(StrokeManual, MaxStitchLengthSplitsLongSegments) {
  struct Case {
    const char* maximum;
    std::vector<Point> expected;
  } cases[] = {
      {"3", {{0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}, {10, 0}, {10, 2}}},
      {"0.5", {{0, 0}, {0.5, 0}, {1, 0}, {1.5, 0}, {2, 0}, {2.5, 0}, {3, 0}, {3.5, 0}, {4, 0}, {4.5, 0}, {5, 0},
               {5.5, 0}, {6, 0}, {6.5, 0}, {7, 0}, {7.5, 0}, {8, 0}, {8.5, 0}, {9, 0}, {9.5, 0}, {10, 0},
               {10, 0.5}, {10, 1}, {10, 1.5}, {10, 2}}},
      {"2", {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}, {10, 0}, {10, 2}}},
      {"0", {{0, 0}, {10, 0}, {10, 2}}},
      {"-1", {{0, 0}, {10, 0}, {10, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maximum);
    auto d = design(path("M 0,0 L 10,0 L 10,2",
                         std::string("velunda:stroke_method='manual_stitch' velunda:max_stitch_length_mm='") +
                             c.maximum + "'"));
    auto groups = stitch(d);
    ASSERT_EQ(groups.size(), 1u);
    expect_points(in_mm(groups[0]), c.expected);
  }
}

TEST(StrokeManual, LockStitchesOnlyWhenForced) {
  // With ties='0' and no force flag, a manual stroke has neither lock stitch.
  auto plain = design(path("M 0,0 L 10,0", "velunda:stroke_method='manual_stitch' velunda:ties='0'"));
  auto groups = stitch(plain);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_FALSE(groups[0].lock_stitches.first.has_value());
  EXPECT_FALSE(groups[0].lock_stitches.second.has_value());
  EXPECT_FALSE(groups[0].force_lock_stitches);

  // Forcing, with the value read from '1', adds both lock stitches even to manual stitch.
  auto forced = design(path("M 0,0 L 10,0", "velunda:stroke_method='manual_stitch' velunda:force_lock_stitches='1'"));
  groups = stitch(forced);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_TRUE(groups[0].lock_stitches.first.has_value());
  EXPECT_TRUE(groups[0].lock_stitches.second.has_value());
  EXPECT_TRUE(groups[0].force_lock_stitches);
}

TEST(StrokeManual, BeanRepeatsApply) {
  // Bean repeats act on the manual nodes 0, 5 and 10 mm just as on running stitch: 0 5 0 5, then
  // 10 5 10.
  auto d = design(path("M 0,0 L 5,0 L 10,0", "velunda:stroke_method='manual_stitch' velunda:bean_stitch_repeats='1'"));
  auto groups = stitch(d);
  ASSERT_EQ(groups.size(), 1u);
  expect_points(in_mm(groups[0]), {{0, 0}, {5, 0}, {0, 0}, {5, 0}, {10, 0}, {5, 0}, {10, 0}});
}

// ------------------------------------------------------------ paths and clipping

// A path of one moveto draws nothing: it is no stroke to sew (it used to
// become a 1-unit line, a dozen stitches in one spot).
TEST(StrokePaths, LoneMovetoDrawsNothing) {
  auto d = design(path("M 5,5"));
  // The stroke still builds, but it has no paths at all, so stitching yields no groups.
  auto stroke = d.stroke();
  EXPECT_TRUE(stroke->paths().empty());
  EXPECT_TRUE(stitch(d).empty());
}

TEST(StrokePaths, ClosedShapeAndFirstStitch) {
  auto closed = design(path("M 0,0 L 10,0 L 10,10 L 0,10 Z"));
  EXPECT_TRUE(closed.stroke()->is_closed());
  auto open = design(path("M 0,0 L 10,0 L 10,10"));
  auto stroke = open.stroke();
  EXPECT_FALSE(stroke->is_closed());
  ASSERT_TRUE(stroke->first_stitch().has_value());
  EXPECT_NEAR(stroke->first_stitch()->x, 0.0, 1e-9);
  // The open path's shape is closed back to its start, forming the triangle (0,0) (10,0) (10,10):
  // area 50 mm², expressed in px² hence MM squared.
  EXPECT_NEAR(stroke->shape().area(), 50 * MM * MM, 1e-6);
  // The ripple target expected here is that triangle's centroid: ((0+10+10)/3, (0+0+10)/3) =
  // (20/3, 10/3) mm.
  auto target = stroke->get_ripple_target();
  ASSERT_TRUE(target.has_value());
  EXPECT_NEAR(target->x, 20.0 / 3.0 * MM, 1e-6);
  EXPECT_NEAR(target->y, 10.0 / 3.0 * MM, 1e-6);
}

// These sit inside the millimetre group. "left" keeps x from 0 to 5 and y from -5 to 5. "far" lies
// at 50–55 mm, away from every path used with it.
const char* CLIP_DEFS =
    "<defs><clipPath id='left'><rect x='0' y='-5' width='5' height='10'/></clipPath>"
    "<clipPath id='far'><rect x='50' y='50' width='5' height='5'/></clipPath></defs>";

TEST(StrokeClipping, ClipShortensTheLine) {
  // The clip cuts the 10 mm line at x = 5, leaving two 2.5 mm stitches.
  auto d = design(std::string(CLIP_DEFS) +
                  path("M 0,0 L 10,0", "clip-path='url(#left)' velunda:running_stitch_length_mm='2.5'"));
  auto stroke = d.stroke();
  auto groups = stroke->to_stitch_groups(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 1u);
  expect_points(in_mm(groups[0]), {{0, 0}, {2.5, 0}, {5, 0}});
  // unclipped_paths keeps the full geometry: its single path still ends at 10 mm, stored in
  // pixels.
  ASSERT_EQ(stroke->unclipped_paths().size(), 1u);
  EXPECT_NEAR(stroke->unclipped_paths()[0].back().x, 10 * MM, 1e-9);
}

TEST(StrokeClipping, ClipOnGroupSplitsSubpaths) {
  // The clip keeps two pieces of the zig-zag line, each its own group.
  auto d = design(std::string(CLIP_DEFS) + "<g clip-path='url(#left)'>" +
                  path("M 1,-10 L 1,10 L 3,10 L 3,-10", "velunda:running_stitch_length_mm='5'") + "</g>");
  auto groups = stitch(d);
  ASSERT_EQ(groups.size(), 2u);
  expect_points(in_mm(groups[0]), {{1, -5}, {1, 0}, {1, 5}});
  expect_points(in_mm(groups[1]), {{3, 5}, {3, 0}, {3, -5}});
}

TEST(StrokeClipping, ClipRemovingEverythingGivesNoGroups) {
  // For each of the three methods, the far clip removes everything. The stroke then has no paths,
  // no groups, an empty shape and no first stitch.
  for (const char* method : {"running_stitch", "manual_stitch", "zigzag_stitch"}) {
    SCOPED_TRACE(method);
    auto d = design(std::string(CLIP_DEFS) +
                    path("M 0,0 L 10,0", std::string("clip-path='url(#far)' velunda:stroke_method='") + method + "'"));
    auto stroke = d.stroke();
    EXPECT_TRUE(stroke->paths().empty());
    EXPECT_TRUE(stroke->to_stitch_groups(nullptr, nullptr).empty());
    EXPECT_TRUE(stroke->shape().is_empty());
    EXPECT_FALSE(stroke->first_stitch().has_value());
  }
}

TEST(StrokeClipping, LoneMovetoStaysHiddenInsideAndOutsideTheClip) {
  // One moveto outside the left clip (20,0) and one inside it (2,0): neither produces stitches.
  for (const char* d : {"M 20,0", "M 2,0"}) {
    SCOPED_TRACE(d);
    EXPECT_TRUE(stitch(design(std::string(CLIP_DEFS) + path(d, "clip-path='url(#left)'"))).empty());
  }
}

TEST(StrokeClipping, ManualStitchIsClipped) {
  // Clipping adds the cut point x = 5 as a new node, so the manual nodes become 0, 4 and 5, and 10
  // is dropped.
  auto d = design(std::string(CLIP_DEFS) +
                  path("M 0,0 L 4,0 L 10,0", "clip-path='url(#left)' velunda:stroke_method='manual_stitch'"));
  auto groups = stitch(d);
  ASSERT_EQ(groups.size(), 1u);
  expect_points(in_mm(groups[0]), {{0, 0}, {4, 0}, {5, 0}});
}

// ------------------------------------------------------------ colours

TEST(StrokeColour, CutworkNeedleGetsItsOwnColourBlock) {
  // a is red with needle 2. b has only a green stroke style and needle 3. c has no needle
  // attribute. z has needle 0, which is expected to read as no needle.
  auto d = design(path("M 0,0 L 10,0", "velunda:cutwork_needle='2'", "a") +
                  "<path id='b' d='M 0,5 L 10,5' style='stroke:#00ff00' velunda:cutwork_needle='3'/>" +
                  path("M 0,9 L 10,9", "", "c") +
                  path("M 0,9 L 10,9", "velunda:cutwork_needle='0'", "z"));
  auto a = d.stroke("a");
  // A cutwork stroke keeps its hex colour but sets both description and chart to "Cut 2". A plain
  // stroke like c has no chart.
  ASSERT_TRUE(a->color().has_value());
  EXPECT_EQ(a->color()->description, "Cut 2");
  EXPECT_EQ(a->color()->chart, "Cut 2");
  EXPECT_EQ(a->color()->to_hex_str(), "#FF0000");
  EXPECT_FALSE(d.stroke("c")->color()->chart.has_value());
  EXPECT_FALSE(d.stroke("z")->cutwork_needle().has_value());

  std::vector<StitchGroup> groups;
  // Groups are gathered in the order a, b, c before planning, so the first colour block is
  // expected to be a's.
  for (const char* id : {"a", "b", "c"}) {
    for (auto& g : stitch(d, id)) groups.push_back(std::move(g));
  }
  StitchPlan plan = stitch_groups_to_stitch_plan(groups);
  ASSERT_GE(plan.color_blocks.size(), 1u);
  ASSERT_TRUE(plan.color_blocks[0].color.has_value());
  EXPECT_EQ(plan.color_blocks[0].color->description, "Cut 2");
  EXPECT_EQ(plan.color_blocks[0].color->chart, "Cut 2");
  std::set<std::string> charts;
  // Blocks without a chart are recorded as "none". The check only needs some block to carry b's
  // "Cut 3".
  for (const auto& block : plan.color_blocks) charts.insert(block.color->chart.value_or("none"));
  EXPECT_TRUE(charts.count("Cut 3"));
}

TEST(StrokeColour, InvalidColourNamesTheElement) {
  // '#zz0000' is not a valid hex colour, so stitching has to throw.
  auto d = design("<path id='bad' d='M 0,0 L 10,0' style='fill:none;stroke:#zz0000'/>");
  try {
    stitch(d, "bad");
    FAIL() << "an invalid colour should stop the element";
  } catch (const VelundaException& e) {
    // rfind with start 0 checks for a prefix: the message must begin with the element id followed
    // by ": ".
    EXPECT_EQ(std::string(e.what()).rfind("bad: ", 0), 0u) << e.what();
  }
}

// ------------------------------------------------------------ parameters

TEST(StrokeParams, ReadingsApplyBoundsAndDefaults) {
  // a sets every parameter out of range or unparsable, and b sets none, so b shows the defaults.
  auto d = design(path("M 0,0 L 1,0",
                       "velunda:running_stitch_length_mm='-3' velunda:running_stitch_tolerance_mm='0' "
                       "velunda:zigzag_spacing_mm='abc' velunda:random_stitch_length_jitter_percent='-20' "
                       "velunda:max_stitch_length_mm='0' velunda:line_count='0' velunda:exponent='0' "
                       "velunda:skip_start='-4' velunda:grid_size_mm='-1' velunda:min_line_dist_mm='0'",
                       "a") +
                  path("M 0,0 L 1,0", "", "b"));
  auto a = d.stroke("a");
  // Traced for a: length -3 and tolerance 0 go to the 0.01 lower bound in pixels, not mm. zigzag
  // 'abc' falls back to 0.4 mm, and jitter -20 goes to 0. A max of 0 gives no maximum. line_count
  // 0 becomes 1 and exponent 0 becomes 0.1. skip_start -4 reads as 4, grid -1 falls back to 1 mm,
  // and min distance 0 becomes 0.01.
  EXPECT_DOUBLE_EQ(a->running_stitch_length(), 0.01);
  EXPECT_DOUBLE_EQ(a->running_stitch_tolerance(), 0.01);
  EXPECT_DOUBLE_EQ(a->zigzag_spacing(), 0.4 * MM);
  EXPECT_DOUBLE_EQ(a->random_stitch_length_jitter(), 0.0);
  EXPECT_FALSE(a->max_stitch_length().has_value());
  EXPECT_EQ(a->line_count(), 1);
  EXPECT_DOUBLE_EQ(a->exponent(), 0.1);
  EXPECT_EQ(a->skip_start(), 4);
  EXPECT_DOUBLE_EQ(a->grid_size(), MM);
  // value_or(-1) makes a missing value fail the comparison instead of throwing.
  EXPECT_DOUBLE_EQ(a->min_line_dist().value_or(-1), 0.01);

  auto b = d.stroke("b");
  EXPECT_EQ(b->stroke_method(), "running_stitch");
  EXPECT_EQ(b->repeats(), 1);
  EXPECT_EQ(b->bean_stitch_repeats(), std::vector<long long>{0});
  // The defaults are 2.5 mm length and 0.2 mm tolerance, both returned in pixels. Jitter reads
  // 0.1, no minimum line distance is set, and pull compensation is zero on both sides.
  EXPECT_DOUBLE_EQ(b->running_stitch_length(), 2.5 * MM);
  EXPECT_DOUBLE_EQ(b->running_stitch_tolerance(), 0.2 * MM);
  EXPECT_DOUBLE_EQ(b->random_stitch_length_jitter(), 0.1);
  EXPECT_EQ(b->pull_compensation(), std::make_pair(0.0, 0.0));
  EXPECT_FALSE(b->min_line_dist().has_value());
  EXPECT_DOUBLE_EQ(b->staggers(), 1.0);
  EXPECT_EQ(b->satin_guide_pattern_position(), "line_count");
  EXPECT_EQ(b->reverse_rails(), "automatic");
  EXPECT_TRUE(b->flip_copies());
  EXPECT_TRUE(b->rotate_ripples());
  EXPECT_DOUBLE_EQ(b->scale_start(), 100.0);
  EXPECT_DOUBLE_EQ(b->scale_end(), 0.0);
}

TEST(StrokeParams, DeclarationsAreWritableAndOrdered) {
  auto d = design(path("M 0,0 L 1,0"));
  // Every declared name must appear in VELUNDA_ATTRIBS and be declared once. insert(...).second is
  // false on a duplicate.
  auto params = d.stroke()->get_params();
  std::set<std::string> names;
  for (const auto& p : params) {
    EXPECT_TRUE(VELUNDA_ATTRIBS.contains(p.name)) << p.name;
    EXPECT_TRUE(names.insert(p.name).second) << "declared twice: " << p.name;
  }
  const std::set<std::string> methods = {"running_stitch", "ripple_stitch", "zigzag_stitch", "manual_stitch"};
  // Any visibility condition on a stroke parameter may only test stroke_method, and only against
  // one of the four method names.
  for (const auto& p : Stroke::stroke_params()) {
    for (const auto& [param, option] : p.select_items) {
      EXPECT_EQ(param, "stroke_method") << p.name;
      EXPECT_TRUE(methods.count(option)) << p.name << " " << option;
    }
  }
  // The stroke's own rows come first, then the shared ones (200-213).
  EXPECT_EQ(params.front().name, "satin_column");
  // satin_column comes first, declared as an inverted toggle.
  EXPECT_EQ(params.front().type, "toggle");
  EXPECT_TRUE(params.front().inverse);
  EXPECT_EQ(params.back().name, "stop_after");

  // Searches the declarations by name. A missing name throws runtime_error, which gtest reports as
  // a failure of this test.
  auto find = [&](const std::string& name) -> const Param& {
    for (const auto& p : params) {
      if (p.name == name) return p;
    }
    throw std::runtime_error("missing " + name);
  };
  const Param& repeats = find("repeats");
  // repeats is shown for three of the methods, and random_seed sorts at 100. stroke_method offers
  // the four methods with manual_stitch last, and enabling random length reveals only the jitter
  // percentage.
  EXPECT_EQ(repeats.sort_index, 2);
  EXPECT_EQ(repeats.select_items.size(), 3u);
  const Param& method = find("stroke_method");
  ASSERT_EQ(method.combo_options.size(), 4u);
  EXPECT_EQ(method.combo_options[3].id, "manual_stitch");
  EXPECT_EQ(method.default_value, "running_stitch");
  EXPECT_EQ(find("random_seed").sort_index, 100);
  EXPECT_EQ(find("enable_random_stitch_length").enables,
            std::vector<std::string>{"random_stitch_length_jitter_percent"});
  EXPECT_EQ(find("scale_axis").dropdown_options.size(), 4u);
}

// ------------------------------------------------------------ validation and failures

TEST(StrokeValidation, SatinColumnParameterWarns) {
  // s carries satin_column on a single subpath. r is an ordinary stroke, kept as a control with no
  // warnings.
  auto d = design(path("M 0,0 L 10,0 L 10,10", "velunda:satin_column='true'", "s") + path("M 0,0 L 10,0", "", "r"));
  auto warned = d.stroke("s");
  auto warnings = warned->validation_warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0]->name(), "Too few subpaths");
  EXPECT_EQ(warnings[0]->description(),
            "This element renders as running stitch while it has a satin column parameter.");
  // The warning offers two steps to solve and is of kind warning, not error.
  EXPECT_EQ(warnings[0]->steps_to_solve().size(), 2u);
  EXPECT_EQ(warnings[0]->kind(), ValidationMessage::Kind::warning);
  // The position is a vertex of the shape's outline.
  const Point pos = warnings[0]->position / MM;
  // The check accepts any corner of the 10 mm box, not one particular vertex.
  const bool on_corner = (std::abs(pos.x) < 1e-6 || std::abs(pos.x - 10) < 1e-6) &&
                         (std::abs(pos.y) < 1e-6 || std::abs(pos.y - 10) < 1e-6);
  EXPECT_TRUE(on_corner) << pos;
  EXPECT_TRUE(warned->validation_errors().empty());
  // A warning does not stop stitching.
  EXPECT_EQ(warned->to_stitch_groups(nullptr, nullptr).size(), 1u);

  EXPECT_TRUE(d.stroke("r")->validation_warnings().empty());
}

TEST(StrokeValidation, MultipleGuideLinesWarnForRipple) {
  // Guide and anchor lines are marked only by their marker-start style.
  const std::string guide = "fill:none;stroke:#000000;marker-start:url(#velunda-guide-line-marker)";
  const std::string anchor = "fill:none;stroke:#000000;marker-start:url(#velunda-anchor-line-marker)";
  // The first group holds "two" with guides at y 5 and 8 and a three-node anchor. The second holds
  // "one" with a single guide. "one" finds no anchor although a1 exists in the document, so these
  // lines are taken from the stroke's own group.
  auto d = design("<g>" + path("M 0,0 L 10,0", "velunda:stroke_method='ripple_stitch'", "two") +
                  "<path id='g1' d='M 0,5 L 10,5' style='" + guide + "'/>" +
                  "<path id='g2' d='M 0,8 L 10,8' style='" + guide + "'/>" +
                  "<path id='a1' d='M 1,2 L 3,4 L 5,2' style='" + anchor + "'/></g>" + "<g>" +
                  path("M 0,0 L 10,0", "velunda:stroke_method='ripple_stitch'", "one") +
                  "<path id='g3' d='M 0,5 L 10,5' style='" + guide + "'/></g>");
  auto two = d.stroke("two");
  auto warnings = two->validation_warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0]->name(), "Multiple Guide Lines");
  EXPECT_EQ(warnings[0]->description(), "This object has multiple guide lines, but only the first one will be used.");

  // The first guide is the one ripple stitch follows.
  auto guide_line = two->get_guide_line();
  ASSERT_TRUE(guide_line.has_value());
  ASSERT_TRUE(guide_line->stroke.has_value());
  // The bounds' miny of 5 mm identifies g1, the first guide, rather than g2 at 8 mm.
  EXPECT_NEAR(guide_line->stroke->bounds().miny, 5 * MM, 1e-9);
  auto anchor_line = two->get_anchor_line();
  ASSERT_TRUE(anchor_line.has_value());
  EXPECT_EQ(anchor_line->num_coordinates(), 3u);

  EXPECT_TRUE(d.stroke("one")->validation_warnings().empty());
  EXPECT_FALSE(d.stroke("one")->get_anchor_line().has_value());
}

TEST(StrokeFailures, AbsurdCountsStopWithAMessage) {
  // Each case asks for about a billion stitches or more. repeats 1e9; bean 2e9; a 100 mm line at
  // 1e-7 mm gives 1e9 pieces. The zigzag repeats value does not fit in 32 bits. Each must throw a
  // message that starts with "p: " and mentions "stitches".
  const char* cases[] = {
      "velunda:repeats='1000000000'",
      "velunda:bean_stitch_repeats='2000000000'",
      "velunda:stroke_method='manual_stitch' velunda:max_stitch_length_mm='0.0000001'",
      "velunda:stroke_method='zigzag_stitch' velunda:repeats='99999999999'",
  };
  for (const char* attributes : cases) {
    SCOPED_TRACE(attributes);
    auto d = design(path("M 0,0 L 100,0", attributes));
    try {
      stitch(d);
      FAIL() << "expected a message";
    } catch (const VelundaException& e) {
      std::string text = e.what();
      EXPECT_EQ(text.rfind("p: ", 0), 0u) << text;
      EXPECT_NE(text.find("stitches"), std::string::npos) << text;
    }
  }
}

// A ripple's lines are copies of the whole path: a million of them would
// take gigabytes before the stitches could be counted, so the count is
// estimated first (and read at most as the declared 100,000).
TEST(StrokeFailures, RunawayRippleLineCountsStopBeforeTheLinesAreMade) {
  // All three counts exceed the 100,000 cap. The path has 200 segments, zig-zagging between y 0
  // and 1, so every ripple line would be large.
  for (const char* count : {"1000000", "10000000", "99999999999"}) {
    SCOPED_TRACE(count);
    std::string d_attribute = "M 0,0";
    for (int i = 1; i <= 200; ++i) d_attribute += " L " + std::to_string(i) + "," + std::to_string(i % 2);
    auto d = design(path(d_attribute, std::string("velunda:stroke_method='ripple_stitch' velunda:line_count='") +
                                          count + "'"));
    try {
      stitch(d);
      FAIL() << "expected a message";
    } catch (const VelundaException& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("line_count"), std::string::npos) << text;
    }
  }
  // A modest count of 30 lines must still stitch without throwing.
  auto sensible = design(path("M 0,0 L 100,0 L 100,100", "velunda:stroke_method='ripple_stitch' velunda:line_count='30'"));
  EXPECT_NO_THROW(stitch(sensible));
}

TEST(StrokeFailures, BadGeometryStitchesWithoutCrashing) {
  // The inputs are degenerate: zero-length and repeated nodes, coordinates up to 1e308, nan and
  // inf, an empty or bare "M", a zero scale, and zero, negative or huge lengths and spacings.
  struct Case {
    const char* d;
    const char* attributes;
  } cases[] = {
      {"M 0,0 L 0,0 L 0,0", ""},
      {"M 0,0 L 5,0 L 5,0 L 10,0", ""},
      {"M 0,0 L 1e300,0", ""},
      {"M -1e308,0 L 1e308,0", ""},
      {"M 0,0 L 1e300,0 L 0,0", "velunda:stroke_method='zigzag_stitch'"},
      {"M 0,0 L 1e300,0", "velunda:stroke_method='manual_stitch' velunda:max_stitch_length_mm='1e200'"},
      {"M 0,0 L 10,0", "velunda:running_stitch_length_mm='0'"},
      {"M 0,0 L 10,0", "velunda:running_stitch_length_mm='-1' velunda:running_stitch_tolerance_mm='-1'"},
      {"M 0,0 L 10,0", "velunda:running_stitch_length_mm='1e308'"},
      {"M 0,0 L 10,0", "velunda:zigzag_spacing_mm='-1' velunda:stroke_method='zigzag_stitch'"},
      {"M 0,0 L nan,5 L 10,0", ""},
      {"M 0,0 L inf,5 L 10,0", "velunda:stroke_method='manual_stitch'"},
      {"", ""},
      {"M", ""},
      {"M 0,0 L 10,0", "transform='scale(0)'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.d) + " " + c.attributes);
    // Each case appears twice: as "p" unclipped, and as "q" inside a group clipped by "left". This
    // runs the clipping code on the same bad input.
    auto d = design(std::string(CLIP_DEFS) + path(c.d, c.attributes) + "<g clip-path='url(#left)'>" +
                    path(c.d, c.attributes, "q") + "</g>");
    for (const char* id : {"p", "q"}) {
      auto stroke = d.stroke(id);
      std::vector<StitchGroup> groups;
      try {
        groups = stroke->to_stitch_groups(nullptr, nullptr);
      } catch (const VelundaException& e) {
        EXPECT_EQ(std::string(e.what()).rfind(std::string(id) + ": ", 0), 0u) << e.what();
        continue;
      }
      for (const auto& g : groups) {
        // Otherwise every group must stay under two million stitches with finite coordinates.
        EXPECT_LE(g.stitches.size(), 2'000'000u);
        for (const auto& s : g.stitches) {
          EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << s.x << "," << s.y;
        }
      }
      // Called only to show they return without crashing on this input; their results are ignored.
      stroke->shape();
      stroke->validation_warnings();
    }
  }
}

TEST(StrokeFailures, RunningStitchLengthZeroUsesTheLowerBound) {
  auto d = design(path("M 0,0 L 1,0", "velunda:running_stitch_length_mm='0'"));
  auto groups = stitch(d);
  ASSERT_EQ(groups.size(), 1u);
  // 1 mm at 0.01 user units per stitch.
  EXPECT_EQ(groups[0].stitches.size(), static_cast<std::size_t>(std::ceil(MM / 0.01)) + 1);
}

}  // namespace
}  // namespace velunda
