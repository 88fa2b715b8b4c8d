// Satin column: rail and rung detection, needle pairs, the top-layer methods
// with exact needle positions, pull compensation, underlay order,
// connections to neighbours, split stitches, geometry operations, validation
// messages and bad drawings.
#include "elements/satin_column.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "element_test_support.hpp"
#include "exceptions.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

constexpr double MM = PIXELS_PER_MM;
// EPS is in millimetres, so positions are divided by MM before being compared against it.
constexpr double EPS = 1e-4;  // mm

// Path data in millimetres (the body sits in a group scaled to mm); stitches
// come out in pixels.
std::unique_ptr<host::Document> load(const std::string& body) {
  register_velunda_namespace();
  // The velunda and inkscape namespaces are declared on the root so the attributes in the body are
  // parsed. Each call makes an independent document.
  return host::Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace' "
      "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape'>"
      "<g transform='scale(3.7795275590551185)'>" +
      body + "</g></svg>");
}

// The default id "s" is the one Design::satin looks up when called without an argument.
std::string path(const std::string& d, const std::string& attributes = "", const std::string& id = "s") {
  return "<path id='" + id + "' d='" + d + "' style='fill:none;stroke:#0000ff;stroke-width:0.1' " + attributes +
         "/>";
}

// A 40 mm long, 10 mm wide horizontal column with three rungs.
const std::string COLUMN = "M 0,0 L 40,0 M 0,10 L 40,10 M 10,-2 L 10,12 M 20,-2 L 20,12 M 30,-2 L 30,12";
// Zig-zag spacing of 4 mm and no short stitches keep the numbers round.
const std::string ROUND = "velunda:zigzag_spacing_mm='4' velunda:short_stitch_inset='0' ";

// A Design owns the document, and a column is built from one of its nodes. Tests hold the Design
// in a local for as long as they use the columns it hands out.
struct Design {
  std::unique_ptr<host::Document> document;
  // Each call builds a new SatinColumn from the node; nothing is cached between calls.
  std::unique_ptr<SatinColumn> satin(const std::string& id = "s") const {
    return std::make_unique<SatinColumn>(document->get_element_by_id(id));
  }
};

Design design(const std::string& d, const std::string& attributes = "") { return {load(path(d, attributes))}; }

// Stitch positions are converted to millimetre points, and their tags are dropped.
std::vector<Point> in_mm(const std::vector<Stitch>& stitches) {
  std::vector<Point> out;
  for (const Stitch& s : stitches) out.push_back(Point(s.x, s.y) / MM);
  return out;
}

// side 0 picks the rail-1 point of each pair and any other value picks the rail-2 point, both
// converted to mm.
std::vector<Point> pairs_side(const SatinPairs& pairs, int side) {
  std::vector<Point> out;
  for (const auto& [a, b] : pairs) out.push_back((side == 0 ? a : b) / MM);
  return out;
}

// The size is checked first with ASSERT, which returns from this helper only. The points are then
// compared one by one within EPS, with the failing index in the message.
void expect_points(const std::vector<Point>& actual, const std::vector<Point>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, EPS) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, EPS) << "point " << i;
  }
}

// The test fails unless exactly one group comes back. With none, an empty group is returned so
// callers fail on their own size checks instead of reading past the end.
StitchGroup stitch(SatinColumn& satin, const StitchGroup* last = nullptr, const EmbroideryElement* next = nullptr) {
  auto groups = satin.to_stitch_groups(last, next);
  EXPECT_EQ(groups.size(), 1u);
  return groups.empty() ? StitchGroup{} : groups.front();
}

template <class T>
bool has_message(const ValidationMessages& messages, const std::string& name) {
  // The two checks run separately: one message must be of type T, and one message, possibly
  // another, must carry the given name.
  return std::any_of(messages.begin(), messages.end(), [&](const auto& m) { return dynamic_cast<T*>(m.get()); }) &&
         std::any_of(messages.begin(), messages.end(), [&](const auto& m) { return m->name() == name; });
}

// ------------------------------------------------------------ rails, rungs, sections

TEST(SatinGeometry, FindsRailsByCrossingAndSectionsAtRungs) {
  // The rungs are longer than the rails, so only crossing counts tell them apart.
  auto d = design("M 0,0 L 10,0 M 0,30 L 10,30 M 2,-2 L 2,32 M 5,-2 L 5,32 M 8,-2 L 8,32");
  auto satin = d.satin();
  // Subpaths 0 and 1 are taken as rails. The three rungs, at x 2, 5 and 8, cut the column into
  // four sections, and section 1 spans x 2 to 5.
  EXPECT_EQ(satin->rail_indices(), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(satin->rungs().size(), 3u);
  ASSERT_EQ(satin->flattened_sections().size(), 4u);
  EXPECT_NEAR(satin->flattened_sections()[1].first.front().x / MM, 2, EPS);
  EXPECT_NEAR(satin->flattened_sections()[1].first.back().x / MM, 5, EPS);
}

TEST(SatinGeometry, TwoRungsFallBackToLengthAndWarn) {
  // Only two rungs are drawn. Rails are still found as 0 and 1, the two rungs give three sections,
  // and the warning is raised.
  auto d = design("M 0,0 L 40,0 M 0,10 L 40,10 M 10,-2 L 10,12 M 30,-2 L 30,12");
  auto satin = d.satin();
  EXPECT_EQ(satin->rail_indices(), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(satin->flattened_sections().size(), 3u);
  EXPECT_TRUE(has_message<TwoRungsWarning>(satin->validation_warnings(), "Satin has exactly two rungs"));
}

TEST(SatinGeometry, SynthesisesRungsWithoutDrawnOnes) {
  // The rails have five nodes each and no rung is drawn. Rungs are made at the three inner nodes,
  // x 10, 20 and 30.
  auto design_five = design("M 0,0 L 10,0 L 20,0 L 30,0 L 40,0 M 0,10 L 10,10 L 20,10 L 30,10 L 40,10");
  auto five = design_five.satin();
  ASSERT_EQ(five->rungs().size(), 3u);
  auto rung = EmbroideryElement::strip_control_points(five->rungs()[0]);
  // Joins the second nodes, lengthened by 10 % about its middle.
  EXPECT_NEAR(rung[0].x / MM, 10, EPS);
  // The 10 mm gap grows by 10 % to 11 mm about its middle, so the rung runs from y -0.5 to y 10.5.
  EXPECT_NEAR(rung[0].y / MM, -0.5, EPS);
  EXPECT_NEAR(rung[1].y / MM, 10.5, EPS);

  auto design_two = design("M 0,0 L 40,0 M 0,10 L 40,10");
  auto two = design_two.satin();
  ASSERT_EQ(two->rungs().size(), 1u);
  // With two-node rails a single rung is made near the start. It is checked in raw user units, not
  // divided by MM.
  auto first = EmbroideryElement::strip_control_points(two->rungs()[0]);
  EXPECT_NEAR(first[0].x, 0.2, 1e-6);  // 0.2 user units along the rail
  auto warnings = two->validation_warnings();
  EXPECT_TRUE(has_message<NoRungWarning>(warnings, "Satin has no rungs"));
  // Both rails have two nodes, so there is no unequal-points warning. Rail 1 of the next design
  // has three nodes against two, so it does get the warning.
  EXPECT_FALSE(has_message<UnequalPointsWarning>(warnings, "Unequal number of points"));
  auto design_unequal = design("M 0,0 L 20,0 L 40,0 M 0,10 L 40,10");
  auto unequal = design_unequal.satin();
  EXPECT_TRUE(has_message<UnequalPointsWarning>(unequal->validation_warnings(), "Unequal number of points"));
}

TEST(SatinGeometry, PairsAreOneSpacingApartWithEndPairOnlyWhenNeeded) {
  auto d = design(COLUMN);
  auto satin = d.satin();
  // With 4 mm spacing along the 40 mm rails, pairs fall at x 0, 4, …, 40, eleven on each rail. The
  // last one already lands on the end, so no extra pair is added.
  auto pairs = satin->plot_points_on_rails(4 * MM);
  std::vector<Point> rail1, rail2;
  for (int x = 0; x <= 40; x += 4) {
    rail1.emplace_back(x, 0);
    rail2.emplace_back(x, 10);
  }
  expect_points(pairs_side(pairs, 0), rail1);
  expect_points(pairs_side(pairs, 1), rail2);

  // 10 mm at 3 mm: the last pair at 9 mm is more than 0.1 mm before the end.
  auto short_column = design("M 0,0 L 10,0 M 0,5 L 10,5 M 5,-1 L 5,6 M 2,-1 L 2,6 M 8,-1 L 8,6");
  // At 3 mm spacing the pairs fall at 0, 3, 6 and 9. Then 10 is added, because 9 is a whole
  // millimetre short of the end.
  auto sides = pairs_side(short_column.satin()->plot_points_on_rails(3 * MM), 0);
  ASSERT_GE(sides.size(), 2u);
  EXPECT_NEAR(sides.back().x, 10, EPS);
  EXPECT_NEAR(sides[sides.size() - 2].x, 9, EPS);
}

TEST(SatinGeometry, AutomaticReversalFixesABackwardRail) {
  // The second rail is drawn right to left. It is reported for reversal, after which every pair
  // shares one x.
  auto d = design("M 0,0 L 40,0 M 40,10 L 0,10 M 10,-2 L 10,12 M 20,-2 L 20,12 M 30,-2 L 30,12");
  auto satin = d.satin();
  EXPECT_EQ(satin->rails_to_reverse(), std::make_pair(false, true));
  auto pairs = satin->plot_points_on_rails(4 * MM);
  for (const auto& [a, b] : pairs) EXPECT_NEAR(a.x, b.x, 1e-6);

  // reverse_rails='none' leaves both rails as drawn.
  auto kept = design("M 0,0 L 40,0 M 40,10 L 0,10 M 10,-2 L 10,12 M 20,-2 L 20,12 M 30,-2 L 30,12",
                     "velunda:reverse_rails='none'");
  EXPECT_EQ(kept.satin()->rails_to_reverse(), std::make_pair(false, false));
}

// ------------------------------------------------------------ top layers

TEST(SatinStitching, SatinStitchesBackAndForthOnTheRails) {
  auto d = design(COLUMN, ROUND);
  auto satin = d.satin();
  // With ROUND, the eleven pairs give 22 stitches that alternate between rail 1 and rail 2 from x
  // 0 to x 40.
  auto group = stitch(*satin);
  std::vector<Point> expected;
  for (int x = 0; x <= 40; x += 4) {
    expected.emplace_back(x, 0);
    expected.emplace_back(x, 10);
  }
  expect_points(in_mm(group.stitches), expected);
  // The first stitch carries the edge tag, and the group takes a colour.
  EXPECT_TRUE(group.stitches.front().tags.has("satin_column_edge"));
  ASSERT_TRUE(group.color.has_value());
}

struct CompensationCase {
  std::string attributes;
  // top and bottom are in mm for the uncompensated rails at y 0 and y 10.
  double top;     // y of the rail-1 needle points
  double bottom;  // y of the rail-2 needle points
};

class SatinPullCompensation : public ::testing::TestWithParam<CompensationCase> {};

TEST_P(SatinPullCompensation, MovesNeedlePointsOutward) {
  auto d = design(COLUMN, ROUND + GetParam().attributes);
  // Without compensation there are 22 points. Even indices lie on rail 1 and odd ones on rail 2,
  // and i / 2 steps x by 4 mm for each pair.
  auto points = in_mm(stitch(*d.satin()).stitches);
  ASSERT_EQ(points.size(), 22u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(points[i].y, i % 2 == 0 ? GetParam().top : GetParam().bottom, EPS) << i;
    EXPECT_NEAR(points[i].x, 4.0 * static_cast<double>(i / 2), EPS) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SatinPullCompensation,
    ::testing::Values(CompensationCase{"velunda:pull_compensation_mm='1'", -1, 11},
                      CompensationCase{"velunda:pull_compensation_percent='50'", -5, 15},
                      CompensationCase{"velunda:pull_compensation_mm='1 0' velunda:pull_compensation_percent='0 20'",
                                       -1, 12},
                      // Negative compensation narrows the column but never crosses it.
                      CompensationCase{"velunda:pull_compensation_mm='-8'", 5, 5},
                      CompensationCase{"velunda:swap_satin_rails='true' velunda:pull_compensation_mm='1 0'", 11, 0}));

TEST(SatinStitching, ZigzagMakesDiagonalsAtHalfSpacingAndDropsAnOddPoint) {
  // Zig-zag takes pairs at half the spacing, every 2 mm, which gives 21 pairs. It uses rail 1 at
  // even pairs and rail 2 at odd ones. The odd 21st point, at x 40, is left out, so 20 points
  // remain.
  auto d = design(COLUMN, ROUND + "velunda:satin_method='zigzag'");
  auto points = in_mm(stitch(*d.satin()).stitches);
  // 21 pairs 2 mm apart: 10 diagonal strokes, the 21st point is dropped.
  std::vector<Point> expected;
  for (int x = 0; x < 40; x += 4) {
    expected.emplace_back(x, 0);
    expected.emplace_back(x + 2, 10);
  }
  expect_points(points, expected);
}

TEST(SatinStitching, EStitchCombsAlongRailOne) {
  auto d = design(COLUMN, ROUND + "velunda:satin_method='e_stitch'");
  auto group = stitch(*d.satin());
  auto points = in_mm(group.stitches);
  // E stitch gives three points for each of the 11 pairs. It goes out across the column to rail 2,
  // back, and then along rail 1 to the next pair.
  ASSERT_EQ(points.size(), 33u);
  expect_points({points[0], points[1], points[2], points[3]}, {{0, 0}, {0, 10}, {0, 0}, {4, 0}});
  EXPECT_TRUE(group.stitches[0].tags.has("left"));
  EXPECT_TRUE(group.stitches[1].tags.has("e_stitch"));
}

TEST(SatinStitching, SStitchRowsMeetOnAlternateRails) {
  auto d = design(COLUMN, ROUND + "velunda:satin_method='s_stitch'");
  auto points = in_mm(stitch(*d.satin()).stitches);
  // S stitch starts on rail 2 and crosses to rail 1. It runs along rail 1 to the next pair,
  // crosses back, and then runs along rail 2.
  ASSERT_EQ(points.size(), 22u);
  expect_points({points[0], points[1], points[2], points[3], points[4]},
                {{0, 10}, {0, 0}, {4, 0}, {4, 10}, {8, 10}});
}

TEST(SatinStitching, SplitStitchesDivideForwardAndReturnStrokesAlike) {
  // 7 mm wide, maximum 3 mm: three pieces per stroke.
  auto d = design("M 0,0 L 20,0 M 0,7 L 20,7 M 5,-1 L 5,8 M 10,-1 L 10,8 M 15,-1 L 15,8",
                  ROUND + "velunda:max_stitch_length_mm='3'");
  auto group = stitch(*d.satin());
  int splits_between_edges = 0;
  std::vector<int> runs;
  // runs collects how many split stitches came before each non-split stitch. runs[0] counts those
  // before the very first edge stitch, so the loop checks from index 1.
  for (const Stitch& s : group.stitches) {
    if (s.tags.has("satin_split_stitch")) {
      ++splits_between_edges;
    } else {
      runs.push_back(splits_between_edges);
      splits_between_edges = 0;
    }
  }
  ASSERT_GT(runs.size(), 4u);
  for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i], 2) << i;
  auto points = in_mm(group.stitches);
  EXPECT_NEAR(points[1].y, 7.0 / 3, EPS);

  // Without max_stitch_length_mm, and with the staggered method, no stitch is tagged as a split.
  auto none = design("M 0,0 L 20,0 M 0,7 L 20,7 M 5,-1 L 5,8 M 10,-1 L 10,8 M 15,-1 L 15,8",
                     ROUND + "velunda:split_method='staggered'");
  for (const Stitch& s : stitch(*none.satin()).stitches) EXPECT_FALSE(s.tags.has("satin_split_stitch"));
}

TEST(SatinStitching, ShortStitchesOnlyInTightCurves) {
  // A ring-like column bent round a 1 mm inner radius: inner needle points
  // crowd, so every second one is pulled in.
  std::string d =
      "M 1,0 A 1,1 0 0 1 -1,0 M 6,0 A 6,6 0 0 1 -6,0 M 0.5,0 L 6.5,0 M 0,0.5 L 0,6.5 M -0.5,0 L -6.5,0";
  auto curved = design(d, "velunda:zigzag_spacing_mm='0.4'");
  auto satin = curved.satin();
  auto pairs = satin->plot_points_on_rails(satin->zigzag_spacing());
  // Pairs at even indices come back unchanged. pulled counts the pairs whose rail-1 point was
  // moved.
  auto shorts = satin->inset_short_stitches_sawtooth(pairs);
  int pulled = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i % 2 == 0) {
      EXPECT_EQ(pairs[i], shorts[i]);
    }
    if (!(pairs[i].first == shorts[i].first)) ++pulled;
  }
  EXPECT_GT(pulled, 0);

  auto design_straight = design(COLUMN);
  auto straight = design_straight.satin();
  auto straight_pairs = straight->plot_points_on_rails(straight->zigzag_spacing());
  // On the straight column no pair is moved at all.
  EXPECT_EQ(straight->inset_short_stitches_sawtooth(straight_pairs), straight_pairs);
}

// ------------------------------------------------------------ underlays and connections

int layer_of(const Stitch& s) {
  // Tags are mapped to the expected sewing order: centre walk, contour, zig-zag underlay, then the
  // top layer. Split stitches count as part of the top layer, and -1 marks a stitch with none of
  // these tags.
  if (s.tags.has("satin_center_walk")) return 0;
  if (s.tags.has("satin_contour_underlay")) return 1;
  if (s.tags.has("satin_zigzag_underlay")) return 2;
  if (s.tags.has("satin_column_edge") || s.tags.has("satin_split_stitch")) return 3;
  return -1;
}

TEST(SatinStitching, UnderlaysComeInOrderBeforeTheTopLayer) {
  auto d = design(COLUMN, ROUND +
                              "velunda:center_walk_underlay='true' velunda:contour_underlay='true' "
                              "velunda:zigzag_underlay='true'");
  auto group = stitch(*d.satin());
  std::vector<int> layers;
  for (const Stitch& s : group.stitches) {
    int layer = layer_of(s);
    ASSERT_GE(layer, 0);
    // Runs of one layer are collapsed into a single entry. The order 0, 1, 2, 3 therefore means
    // each layer is sewn in one stretch, and an untagged stitch fails the ASSERT.
    if (layers.empty() || layers.back() != layer) layers.push_back(layer);
  }
  EXPECT_EQ(layers, (std::vector<int>{0, 1, 2, 3}));
  auto points = in_mm(group.stitches);
  // The centre walk runs there and back along the middle.
  expect_points({points.front()}, {{0, 5}});
  // The contour starts 0.4 mm inside rail 1.
  auto contour = std::find_if(group.stitches.begin(), group.stitches.end(),
                              [](const Stitch& s) { return layer_of(s) == 1; });
  // The first contour stitch lies at y 0.4 and the first zig-zag underlay stitch at y 0.2.
  EXPECT_NEAR(contour->y / MM, 0.4, EPS);
  // The zig-zag underlay is inset by half that.
  auto zigzag = std::find_if(group.stitches.begin(), group.stitches.end(),
                             [](const Stitch& s) { return layer_of(s) == 2; });
  EXPECT_NEAR(zigzag->y / MM, 0.2, EPS);
  EXPECT_TRUE(zigzag->tags.has("edge"));
}

TEST(SatinStitching, OddCenterWalkEndsWhereItStarted) {
  auto d = design(COLUMN, ROUND + "velunda:center_walk_underlay='true' velunda:center_walk_underlay_repeats='3'");
  auto points = in_mm(stitch(*d.satin()).stitches);
  // The walk starts at x 0. The whole group also ends at x 0, because the top layer runs back from
  // the far end.
  EXPECT_NEAR(points.front().x, 0, EPS);
  EXPECT_NEAR(points.back().x, 0, EPS);
  // After three walks the top layer starts at the far end.
  auto d2 = design(COLUMN, ROUND + "velunda:center_walk_underlay='true' velunda:center_walk_underlay_repeats='3'");
  auto group = stitch(*d2.satin());
  auto top = std::find_if(group.stitches.begin(), group.stitches.end(),
                          [](const Stitch& s) { return s.tags.has("satin_column_edge"); });
  EXPECT_NEAR(top->x / MM, 40, EPS);
}

// A billion centre-walk passes stop the column before the walk is built,
// naming the column and the parameter.
TEST(SatinStitching, AbsurdCenterWalkRepeatsStopWithAMessage) {
  // A billion repeats must raise a VelundaException, not build a walk. The message has to start
  // with the column's id "s: ", and rfind(…, 0) == 0 checks exactly that prefix. It must also name
  // the parameter.
  auto d = design(COLUMN, ROUND + "velunda:center_walk_underlay='true' velunda:center_walk_underlay_repeats='1000000000'");
  try {
    d.satin()->to_stitch_groups(nullptr, nullptr);
    FAIL() << "the column was stitched";
  } catch (const VelundaException& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("s: ", 0), 0u) << message;
    EXPECT_NE(message.find("center_walk_underlay_repeats"), std::string::npos) << message;
  }
  // A hundred passes are a thick line, not a fault.
  auto thick = design(COLUMN, ROUND + "velunda:center_walk_underlay='true' velunda:center_walk_underlay_repeats='100'");
  EXPECT_GT(stitch(*thick.satin()).stitches.size(), 100u);
}

TEST(SatinStitching, StartsNearThePreviousStitchAndEndsNearTheNextElement) {
  // The next element runs from (20, 30) to (30, 30) mm, below the column.
  auto doc = load(path(COLUMN, ROUND) + "<path id='next' d='M 20,30 L 30,30' style='fill:none;stroke:#000000'/>");
  Design d{std::move(doc)};
  auto satin = d.satin();
  // PolylineElement, from the support header, wraps the next path so it can be passed as the
  // following element.
  testing::PolylineElement next(d.document->get_element_by_id("next"));
  StitchGroup previous;
  // The previous stitch lies in pixels at (45, 5) mm, beyond the column's right end.
  previous.add_stitch(Point(45, 5) * MM);
  auto group = stitch(*satin, &previous, &next);
  auto points = in_mm(group.stitches);
  // The start connection begins at the centre line's point nearest to (45, 5).
  EXPECT_NEAR(points.front().x, 40, EPS);
  EXPECT_NEAR(points.front().y, 5, EPS);
  // The last stitch is the point of the column nearest to the next element.
  EXPECT_NEAR(points.back().x, 20, EPS);
  EXPECT_NEAR(points.back().y, 10, EPS);
  // Both flags report that this column's stitching depends on its neighbours.
  EXPECT_TRUE(satin->uses_previous_stitch());
  EXPECT_TRUE(satin->uses_next_element());
  // Both ends of the column are still sewn.
  auto sewn = [&points](Point p) {
    return std::any_of(points.begin(), points.end(), [&](const Point& q) { return q.distance(p) < EPS; });
  };
  EXPECT_TRUE(sewn({0, 0}));
  EXPECT_TRUE(sewn({40, 10}));
}

TEST(SatinStitching, EndPointNearTheColumnEndIsIgnored) {
  // 2 mm wide: the rail ends lie closer than 5 user units to the centre line's end.
  auto doc = load(path("M 0,0 L 40,0 M 0,2 L 40,2 M 10,-1 L 10,3 M 20,-1 L 20,3 M 30,-1 L 30,3", ROUND) +
                  "<path id='next' d='M 42,1 L 50,1' style='fill:none;stroke:#000000'/>");
  Design d{std::move(doc)};
  testing::PolylineElement next(d.document->get_element_by_id("next"));
  // The next path starts 2 mm from the centre line's end at (40, 1). Exactly 22 points mean plain
  // stitching with no connecting stitch added.
  auto points = in_mm(stitch(*d.satin(), nullptr, &next).stitches);
  EXPECT_EQ(points.size(), 22u);
}

// ------------------------------------------------------------ operations

TEST(SatinOperations, SplitReverseAndMerge) {
  auto d = design(COLUMN, ROUND);
  auto satin = d.satin();
  // Splitting at fraction 0.5 cuts both rails at x 20. The pieces keep the column's parameters,
  // such as zigzag_spacing_mm = 4.
  auto [before, after] = satin->split(0.5);
  ASSERT_TRUE(before && after);
  EXPECT_NEAR(before->flattened_rails()[0].back().x / MM, 20, EPS);
  EXPECT_NEAR(after->flattened_rails()[0].front().x / MM, 20, EPS);
  EXPECT_EQ(before->get_param("zigzag_spacing_mm"), "4");

  // Merging the halves restores a rail ending at x 40, and the result still stitches.
  auto merged = before->merge(*after);
  EXPECT_NEAR(merged->flattened_rails()[0].back().x / MM, 40, EPS);
  EXPECT_FALSE(merged->to_stitch_groups(nullptr, nullptr).empty());

  // The reversed column sews from x 40 back to x 0.
  auto reversed = satin->reverse();
  auto points = in_mm(stitch(*reversed).stitches);
  EXPECT_NEAR(points.front().x, 40, EPS);
  EXPECT_NEAR(points.back().x, 0, EPS);

  // Splitting so near the end that a piece is shorter than the spacing.
  auto [most, rest] = satin->split(Point(39.9, 0) * MM, SatinPair{Point(39.9, 0) * MM, Point(39.9, 10) * MM});
  EXPECT_TRUE(most);
  EXPECT_FALSE(rest);
}

TEST(SatinOperations, ApplyTransformMovesPathIntoDocumentCoordinates) {
  auto d = design(COLUMN);
  // The result's node has no transform, and its rail comes out in document pixels, 40 mm × MM
  // long.
  auto moved = d.satin()->apply_transform();
  EXPECT_FALSE(moved->node.has("transform"));
  EXPECT_NEAR(moved->flattened_rails()[0].back().x, 40 * MM, 1e-4);
}

TEST(SatinOperations, CutPointsAtFractionAndNearPoint) {
  auto d = design(COLUMN, ROUND);
  auto satin = d.satin();
  // Fraction 0.5 cuts at x 20, and the rail-2 point lies at y 10. Fraction 1.0 cuts at the end, x
  // 40.
  auto [a, b] = satin->find_cut_points(0.5);
  EXPECT_NEAR(a.x / MM, 20, EPS);
  EXPECT_NEAR(b.y / MM, 10, EPS);
  auto [c, e] = satin->find_cut_points(1.0);
  EXPECT_NEAR(c.x / MM, 40, EPS);
  // Near (13, 9) mm, the cut points sit at x 12 on both rails, not at the point's own x 13. 12 is
  // a multiple of the 4 mm spacing.
  auto [f, g] = satin->find_cut_points(Point(13, 9) * MM);
  EXPECT_NEAR(f.x / MM, 12, EPS);
  EXPECT_NEAR(g.x / MM, 12, EPS);
}

TEST(SatinExample, EveryColumnOfTheExampleStitchesCleanly) {
  register_velunda_namespace();
  // The example file is read from the source tree. Each listed column must validate without errors
  // or warnings and give one group of more than 50 stitches.
  auto document = host::Document::load_file(std::string(VELUNDA_SOURCE_DIR) + "/examples/satin.svg");
  for (const char* id : {"left_leg", "right_leg", "crossbar", "underline"}) {
    SatinColumn satin(document->get_element_by_id(id));
    EXPECT_TRUE(satin.validation_errors().empty()) << id;
    EXPECT_TRUE(satin.validation_warnings().empty()) << id;
    auto groups = satin.to_stitch_groups(nullptr, nullptr);
    ASSERT_EQ(groups.size(), 1u) << id;
    EXPECT_GT(groups.front().stitches.size(), 50u) << id;
  }
}

// ------------------------------------------------------------ bad drawings

struct BadCase {
  std::string name;
  std::string d;
  // Both fields hold message names, compared with name(), not types.
  std::string error;    // expected validation error name, empty for none
  std::string warning;  // expected warning name, empty for none
};

class SatinBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(SatinBadInput, GivesItsMessageOrStitchesWithoutCrashing) {
  const BadCase& c = GetParam();
  auto d = design(c.d);
  auto satin = d.satin();
  auto errors = satin->validation_errors();
  auto warnings = satin->validation_warnings();
  // When an error is expected, the first error must carry its name and validate() must throw.
  // Otherwise the column must stitch into one group with finite coordinates only.
  if (!c.error.empty()) {
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front()->name(), c.error);
    EXPECT_THROW(satin->validate(), VelundaException);
  } else {
    // The streamed errors.front() is only evaluated when the check fails, that is, when errors is
    // not empty.
    EXPECT_TRUE(errors.empty()) << errors.front()->name();
    auto groups = satin->to_stitch_groups(nullptr, nullptr);
    ASSERT_EQ(groups.size(), 1u);
    for (const Stitch& s : groups.front().stitches) EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
  }
  // The expected warning is looked for in both branches.
  if (!c.warning.empty()) {
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const auto& w) { return w->name() == c.warning; }));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SatinBadInput,
    ::testing::Values(
        BadCase{"SingleRail", "M 0,0 L 40,0", "Too few subpaths", ""},
        BadCase{"Empty", "", "Not stitchable satin column", ""},
        BadCase{"OnlyPoints", "M 5,5 M 6,6", "Not stitchable satin column", ""},
        BadCase{"VeryDifferentLengths", "M 0,0 L 40,0 M 0,10 L 2,10 M 1,-1 L 1,11 M 0.5,-1 L 0.5,11 M 1.5,-1 L 1.5,11",
                "", ""},
        BadCase{"CrossingRails", "M 0,0 L 40,10 M 0,10 L 40,0", "", "Satin has no rungs"},
        BadCase{"DanglingRung", "M 0,0 L 40,0 M 0,10 L 40,10 M 20,-2 L 20,5", "", "Rung doesn't intersect rails"},
        BadCase{"RungCrossesTwice",
                "M 0,0 L 40,0 M 0,10 L 40,10 M 20,-2 L 20,12 L 22,-2", "", "Rungs intersects too many times"},
        BadCase{"ZeroWidth", "M 0,0 L 40,0 M 0,0 L 40,0 M 20,-2 L 20,2", "", ""},
        BadCase{"ZeroLengthRails", "M 5,5 L 5,5 M 6,6 L 6,6", "Not stitchable satin column", ""},
        BadCase{"ClosedRails", "M 0,0 L 40,0 L 40,10 Z M 0,10 L 40,12 L 30,20 Z", "", "Rail is a closed path"},
        BadCase{"RungsOnly", "M 0,0 L 0,10 M 5,0 L 5,10 M 10,0 L 10,10 M 15,0 L 15,10 M 20,0 L 20,10", "", ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velunda
