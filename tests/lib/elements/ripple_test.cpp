// Ripple stitch: rows of tiny strokes towards a target, along a guide line
// and between rails; line counts, skips, scaling, the grid and the staggered
// row stitcher.
#include "elements/ripple_stitch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "elements/stroke.hpp"
#include "host/document.hpp"
#include "stitches/guided_fill.hpp"
#include "svg/tags.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

// Multiplying a millimetre value from the path data by MM gives the pixel value that stitch
// positions and helper points are compared against. It matches the group scale in load(), so a
// target at 10 mm checks as 10 * MM.
constexpr double MM = PIXELS_PER_MM;

// Path data in millimetres; stitches come out in pixels.
std::unique_ptr<host::Document> load(const std::string& body) {
  register_velunda_namespace();
  // Each test parses its own document. The group's scale turns the millimetre coordinates of the
  // body into user units, so test shapes can be written in mm.
  return host::Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace' "
      "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape'>"
      "<g transform='scale(3.7795275590551185)'>" +
      body + "</g></svg>");
}

// The attribute text is pasted in verbatim, so it must be whole attribute text. The "$"
// placeholder used further down is carried through unchanged until it is replaced. The id defaults
// to "p"; tests that need a second path in the same document pass "q".
std::string ripple(const std::string& d, const std::string& attributes = "", const std::string& id = "p") {
  return "<path id='" + id + "' d='" + d +
         "' style='fill:none;stroke:#ff0000;stroke-width:0.1' velunda:stroke_method='ripple_stitch' " + attributes +
         "/>";
}

// Taking the mean over all points lets rows with different point counts be compared by how close
// they sit to the target.
double mean_distance(const std::vector<Point>& row, const Point& to) {
  double sum = 0.0;
  for (const Point& p : row) sum += p.distance(to);
  return sum / static_cast<double>(row.size());
}

TEST(RippleStitch, ClosedPathShrinksTowardsTheTarget) {
  // A 20 mm square, closed with Z, asked for 5 lines.
  auto doc = load(ripple("M 0,0 H 20 V 20 H 0 Z", "velunda:line_count='5'"));
  Stroke stroke(doc->get_element_by_id("p"));
  ASSERT_TRUE(stroke.is_closed());
  // For the closed square the target comes out at its centre, (10, 10) mm. The dereference relies
  // on a target being returned.
  const Point target = *stroke.get_ripple_target();
  EXPECT_NEAR(target.x, 10 * MM, 1e-6);
  EXPECT_NEAR(target.y, 10 * MM, 1e-6);

  auto helpers = ripple_helper_lines(stroke);
  EXPECT_FALSE(helpers.linear);
  auto rows = ripple_rows(stroke);
  // One extra line for a closed stroke, one less after joining the copies
  // into a spiral: the asked count.
  ASSERT_EQ(rows.size(), 5u);
  // Each row must lie closer to the target, on average, than the row before it.
  for (std::size_t k = 1; k < rows.size(); ++k) {
    EXPECT_LT(mean_distance(rows[k], target), mean_distance(rows[k - 1], target)) << "row " << k;
  }
  // The first row follows the outline, the last one ends at the target.
  EXPECT_GT(mean_distance(rows.front(), target), 9 * MM);
  EXPECT_NEAR(rows.back().back().distance(target), 0.0, 1e-6);

  // A single group comes back, and its stitches carry the ripple_stitch tag.
  auto groups = stroke.to_stitch_groups(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_TRUE(groups[0].stitches.front().has_tag("ripple_stitch"));
  // Sewn as one running stitch: no stitch longer than the stitch length.
  for (std::size_t i = 1; i < groups[0].stitches.size(); ++i) {
    // The 2.5 mm bound stands for the stitch length when no running_stitch_length_mm is given in
    // the attributes.
    EXPECT_LE(groups[0].stitches[i].position().distance(groups[0].stitches[i - 1].position()), 2.5 * MM + 1e-6);
  }
}

TEST(RippleStitch, OpenLineRowsRunFromTheOutlineToTheTarget) {
  // An open V from (0,0) through (10,10) to (20,0) mm, asked for 4 lines.
  auto doc = load(ripple("M 0,0 L 10,10 L 20,0", "velunda:line_count='4'"));
  Stroke stroke(doc->get_element_by_id("p"));
  auto rows = ripple_rows(stroke);
  ASSERT_EQ(rows.size(), 4u);
  const Point target = *stroke.get_ripple_target();
  // (0,0) is the same in mm and pixels, while the far end has to be scaled by MM.
  EXPECT_NEAR(rows.front().front().distance(Point(0, 0)), 0.0, 1e-6);
  EXPECT_NEAR(rows.front().back().distance(Point(20 * MM, 0)), 0.0, 1e-6);
  // Every point of the last row collapses onto the target.
  for (const Point& p : rows.back()) EXPECT_NEAR(p.distance(target), 0.0, 1e-6);
  // Flipped copies: the second row is sewn backwards.
  auto stitches = ripple_stitch(stroke);
  ASSERT_FALSE(stitches.empty());
  // The sewn list starts at the start of the first row, the origin.
  EXPECT_NEAR(stitches.front().distance(Point(0, 0)), 0.0, 1e-6);
}

TEST(RippleStitch, TooShortStrokeGivesNothing) {
  // A 0.02 mm line is too short to give any row.
  auto doc = load(ripple("M 0,0 H 0.02"));
  Stroke stroke(doc->get_element_by_id("p"));
  EXPECT_TRUE(ripple_stitch(stroke).empty());
  // The element returns no group at all, rather than a group with no stitches.
  EXPECT_TRUE(stroke.to_stitch_groups(nullptr, nullptr).empty());
}

TEST(RippleStitch, SkipsThatEatEverythingSkipNothing) {
  struct Case {
    const char* attributes;
    std::size_t rows;
  } cases[] = {
      {"velunda:line_count='10'", 10},
      {"velunda:line_count='10' velunda:skip_start='5' velunda:skip_end='6'", 10},
      {"velunda:line_count='10' velunda:skip_start='2' velunda:skip_end='3'", 5},
      {"velunda:line_count='10' velunda:skip_start='-2'", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    auto doc = load(ripple("M 0,0 L 10,10 L 20,0", c.attributes));
    // A fresh temporary Stroke is built for each case from that case's own document.
    EXPECT_EQ(ripple_rows(Stroke(doc->get_element_by_id("p"))).size(), c.rows);
  }
}

TEST(RippleStitch, MinimumLineDistanceKeepsTheParityOfTheLineCount) {
  // Rails 7 mm apart with 1 mm minimum distance: 7 lines, made even like 10.
  auto doc = load(ripple("M 0,0 H 20 M 0,7 H 20", "velunda:line_count='10' velunda:min_line_dist_mm='1'") +
                  ripple("M 0,0 H 20 M 0,7 H 20", "velunda:line_count='10'", "q"));
  // The 1 mm minimum cuts the count below the asked 10, and the result is kept even like 10,
  // giving 6. Path "q" has no minimum, so the asked 10 stand.
  EXPECT_EQ(ripple_rows(Stroke(doc->get_element_by_id("p"))).size(), 6u);
  EXPECT_EQ(ripple_rows(Stroke(doc->get_element_by_id("q"))).size(), 10u);
  // Each row runs between the rails, at the step fraction across.
  auto rows = ripple_rows(Stroke(doc->get_element_by_id("p")));
  // The first row lies on the top rail at y 0 and the last one on the bottom rail at y 7 mm. The
  // far rail is checked with a looser 1e-4 tolerance.
  EXPECT_NEAR(rows.front().front().y, 0.0, 1e-6);
  EXPECT_NEAR(rows.back().front().y, 7 * MM, 1e-4);
}

TEST(RippleStitch, GuideLineCopiesScaleAndStayUnscaledWithAxisNone) {
  // This marker-start style is what marks the second path in the group as a guide line.
  const std::string guide = "fill:none;stroke:#000000;marker-start:url(#velunda-guide-line-marker)";
  // The ripple is a 4 mm horizontal segment; the guide runs 20 mm straight down from the same
  // origin.
  auto body = [&](const std::string& attributes) {
    return "<g>" + ripple("M 0,0 H 4", "velunda:line_count='5' " + attributes) +
           "<path id='g' d='M 0,0 V 20' style='" + guide + "'/></g>";
  };
  {
    // With default options the copies shrink along the guide.
    auto doc = load(body(""));
    auto rows = ripple_rows(Stroke(doc->get_element_by_id("p")));
    ASSERT_EQ(rows.size(), 5u);
    // scale_end 0: the last copy is a point at the guide's end.
    for (const Point& p : rows.back()) {
      EXPECT_NEAR(p.x, 0.0, 1e-6);
      EXPECT_NEAR(p.y, 20 * MM, 1e-6);
    }
    // The first copy still has the full 4 mm width.
    EXPECT_NEAR(rows.front().back().x, 4 * MM, 1e-6);
  }
  {
    // With scale_axis 3 and no rotation, each copy keeps its 4 mm width. The five copies step down
    // the 20 mm guide by 20 / 4 = 5 mm, so they sit at y 0, 5, 10, 15, 20.
    auto doc = load(body("velunda:scale_axis='3' velunda:rotate_ripples='false'"));
    auto rows = ripple_rows(Stroke(doc->get_element_by_id("p")));
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      EXPECT_NEAR(rows[k].back().x - rows[k].front().x, 4 * MM, 1e-6) << k;
      EXPECT_NEAR(rows[k].front().y, 5.0 * static_cast<double>(k) * MM, 1e-6) << k;
    }
  }
}

TEST(RippleStitch, SatinGuideMapsTheAnchorOntoEveryPair) {
  // Rails 10 mm apart; the outline's ends (its anchor) land on the two rails.
  const std::string guide = "fill:none;stroke:#000000;marker-start:url(#velunda-guide-line-marker)";
  // The outline is a small peak from (0,0) over (5,-3) to (10,0) mm. The guide is two 40 mm rails
  // at y 0 and y 10.
  auto doc = load("<g>" + ripple("M 0,0 L 5,-3 L 10,0", "velunda:line_count='5'") +
                  "<path id='g' d='M 0,0 L 40,0 M 0,10 L 40,10' style='" + guide + "'/></g>");
  Stroke stroke(doc->get_element_by_id("p"));
  auto rows = ripple_rows(stroke);
  ASSERT_GE(rows.size(), 4u);
  // Every row starts on the top rail and ends on the bottom rail at the same x, so it runs
  // straight across the pair.
  for (std::size_t k = 0; k < rows.size(); ++k) {
    // Satin geometry is kept to five decimals.
    EXPECT_NEAR(rows[k].front().y, 0.0, 1e-4) << k;
    EXPECT_NEAR(rows[k].back().y, 10 * MM, 1e-4) << k;
    EXPECT_NEAR(rows[k].front().x, rows[k].back().x, 1e-4) << k;
  }
  // The rows sweep the whole 40 mm length of the rails.
  EXPECT_NEAR(rows.front().front().x, 0.0, 1e-4);
  EXPECT_NEAR(rows.back().front().x, 40 * MM, 1e-4);
  EXPECT_FALSE(ripple_stitch(stroke).empty());
}

TEST(RippleStitch, GridStartsAtTheCornerNearestTheRippleEnd) {
  // A 20 mm line with 4 lines, a 5 mm grid and 5 mm stitches.
  auto doc = load(ripple("M 0,0 H 20", "velunda:line_count='4' velunda:grid_size_mm='5' velunda:running_stitch_length_mm='5'") );
  Stroke with_grid(doc->get_element_by_id("p"));
  auto helpers = ripple_helper_lines(with_grid);
  auto all = ripple_stitch(with_grid);
  ASSERT_FALSE(all.empty());
  // The same ripple without the grid: its stitches come first.
  std::size_t ripple_count = 0;
  {
    // This is the same ripple without the grid. Its stitch count marks where, in the grid version,
    // the ripple ends and the grid begins.
    auto doc2 = load(ripple("M 0,0 H 20", "velunda:line_count='4' velunda:running_stitch_length_mm='5'"));
    ripple_count = ripple_stitch(Stroke(doc2->get_element_by_id("p"))).size();
  }
  ASSERT_LT(ripple_count, all.size());
  // all[ripple_count - 1] is the last ripple stitch and all[ripple_count] the first grid stitch.
  // The ASSERT above keeps both indices in range.
  const Point end = all[ripple_count - 1];
  const Point grid_start = all[ripple_count];
  const auto& first = helpers.lines.front();
  const auto& last = helpers.lines.back();
  // The four corners are the two ends of the first and of the last helper line. best is the
  // shortest distance from one of them to the ripple's end.
  double best = INFINITY;
  for (const Point& corner : {first.front(), first.back(), last.front(), last.back()}) {
    best = std::min(best, corner.distance(end));
  }
  // The jump from the ripple's end to the grid matches the distance to the nearest corner, so the
  // grid begins at that corner.
  EXPECT_NEAR(grid_start.distance(end), best, 1e-6);
}

TEST(RippleStitch, RepeatsRunBackAndForth) {
  // Two copies of the same 3-line ripple, the second with repeats='2'.
  auto doc = load(ripple("M 0,0 L 10,10 L 20,0", "velunda:line_count='3'") +
                  ripple("M 0,0 L 10,10 L 20,0", "velunda:line_count='3' velunda:repeats='2'", "q"));
  auto once = ripple_stitch(Stroke(doc->get_element_by_id("p")));
  auto twice = ripple_stitch(Stroke(doc->get_element_by_id("q")));
  // Two repeats double the stitch count. The second pass ends where the first one began, so the
  // stitching runs back over itself.
  ASSERT_EQ(twice.size(), 2 * once.size());
  EXPECT_EQ(twice.back(), once.front());
}

// Every kind of ripple with every option switched on in turn: a finite,
// non-empty stitch list and no failure.
TEST(RippleStitch, EveryFormAndOptionGivesFiniteStitches) {
  // These two marker-start styles turn a path in the same group into a guide line or an anchor
  // line.
  const std::string guide = "fill:none;stroke:#000000;marker-start:url(#velunda-guide-line-marker)";
  const std::string anchor = "fill:none;stroke:#000000;marker-start:url(#velunda-anchor-line-marker)";
  // Each shape holds exactly one "$", which the loop below replaces with the option text.
  // find('$') replaces only the first one.
  const std::vector<std::pair<std::string, std::string>> shapes = {
      {"open", ripple("M 0,0 C 5,-8 15,8 20,0", "$")},
      {"closed", ripple("M 0,0 L 20,0 L 10,15 Z", "$")},
      {"rails", ripple("M 0,0 L 30,5 M 0,10 L 30,12", "$")},
      {"guided", "<g>" + ripple("M 0,0 L 6,0", "$") + "<path d='M 0,0 C 10,10 20,-10 30,0' style='" + guide +
                     "'/></g>"},
      {"satin guided", "<g>" + ripple("M 0,0 L 3,-2 L 6,0", "$") + "<path d='M 0,0 C 10,5 20,5 30,0 M 0,8 C 10,13 20,13 30,8' style='" +
                           guide + "'/><path d='M 0,0 L 6,0' style='" + anchor + "'/></g>"},
      {"closed satin guided", "<g>" + ripple("M 0,0 L 3,-2 L 6,0 Z", "$") +
                                  "<path d='M 0,0 L 30,0 M 0,8 L 30,8' style='" + guide + "'/></g>"},
  };
  // The empty first option runs every shape with its defaults.
  const std::vector<std::string> options = {
      "",
      "velunda:join_style='1'",
      "velunda:flip_copies='false'",
      "velunda:manual_pattern_placement='true'",
      "velunda:grid_size_mm='2' velunda:grid_first='true'",
      "velunda:reverse='true' velunda:repeats='3'",
      "velunda:staggers='0'",
      "velunda:enable_random_stitch_length='true'",
      "velunda:exponent='2' velunda:flip_exponent='true'",
      "velunda:min_line_dist_mm='1'",
      "velunda:satin_guide_pattern_position='render_at_rungs'",
      "velunda:satin_guide_pattern_position='adaptive' velunda:min_line_dist_mm='0.5'",
      "velunda:scale_axis='1' velunda:scale_start='50' velunda:scale_end='150' velunda:rotate_ripples='false'",
      "velunda:skip_start='2' velunda:skip_end='1' velunda:bean_stitch_repeats='1'",
  };
  // Six shapes times fourteen options give 84 documents, each named in the trace if it fails.
  for (const auto& [name, shape] : shapes) {
    for (const auto& option : options) {
      SCOPED_TRACE(name + " / " + option);
      std::string body = shape;
      body.replace(body.find('$'), 1, option);
      auto doc = load(body);
      Stroke stroke(doc->get_element_by_id("p"));
      std::vector<StitchGroup> groups;
      // The assignment inside ASSERT_NO_THROW keeps the groups for the checks that follow.
      ASSERT_NO_THROW(groups = stroke.to_stitch_groups(nullptr, nullptr));
      // Each combination must give one group of more than three stitches, all with finite
      // coordinates.
      ASSERT_EQ(groups.size(), 1u);
      EXPECT_GT(groups[0].stitches.size(), 3u);
      for (const auto& stitch : groups[0].stitches) {
        ASSERT_TRUE(std::isfinite(stitch.x) && std::isfinite(stitch.y));
      }
    }
  }
}

TEST(RippleStitch, StepsAndStaggeredRows) {
  // With five lines, 0.0625 matches 0.25 squared, the second of the fractions 0, 0.25, …, 1 raised
  // to the exponent 2. Flipped, it becomes 1 minus 0.75 squared. A single line gives just {0}.
  auto steps = ripple_steps(5, 0.0, 1.0, 2.0);
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_DOUBLE_EQ(steps[1], 0.0625);
  auto flipped = ripple_steps(5, 0.0, 1.0, 2.0, true);
  EXPECT_DOUBLE_EQ(flipped[1], 1.0 - 0.5625);
  EXPECT_EQ(ripple_steps(1), std::vector<double>{0.0});

  const std::vector<Point> straight{{0, 0}, {5, 0}};
  // The same straight row is stitched as row 0 and as row 1. Row 1 is shifted by half a stitch, as
  // the expected x values 0.5, 1.5, … show.
  auto row0 = apply_stitches(straight, 1.0, 2.0, 0.5, 0);
  auto row1 = apply_stitches(straight, 1.0, 2.0, 0.5, 1);
  // Stitches every 1 from the row's phase; the row's ends are corners the
  // stitches would miss, so they are kept.
  std::vector<double> xs0, xs1;
  for (const Point& p : row0) xs0.push_back(p.x);
  for (const Point& p : row1) xs1.push_back(p.x);
  // Both rows also keep the end points 0 and 5, even where these fall off the regular stitch
  // spacing.
  EXPECT_EQ(xs0, (std::vector<double>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(xs1, (std::vector<double>{0, 0.5, 1.5, 2.5, 3.5, 4.5, 5}));
  // A sharp bend between two stitches is kept.
  const std::vector<Point> bent{{0, 0}, {2.5, 2}, {5, 0}};
  // The bent row has its apex at (2.5, 2). The extra 0.1 argument is passed, and the apex must
  // appear among the points kept.
  auto kept = apply_stitches(bent, 2.0, 1.0, 0.5, 0, 0.1);
  bool has_corner = false;
  for (const Point& p : kept) has_corner = has_corner || p == Point(2.5, 2);
  EXPECT_TRUE(has_corner);
}

}  // namespace
}  // namespace velunda
