// Fill element: the parameter table and readers, shape preparation of odd
// outlines, validation messages, and the stitches of tiny documents (inside
// the shape, underlay first, start and end commands, unavailable methods).
#include "elements/fill_stitch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "element_test_support.hpp"
#include "elements/discovery.hpp"
#include "elements/stroke.hpp"
#include "exceptions.hpp"
#include "host/document.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

// The parameter readers return pixels, so each millimetre default is scaled by MM in the
// expectations; for example, row_spacing_mm 0.25 is expected as 0.25 * MM.
constexpr double MM = PIXELS_PER_MM;

// A document in user units (1 unit = 1 px) with command symbols defined.
struct Design {
  std::unique_ptr<host::Document> document;
  // Each call builds a new FillStitch for the element with the given id, so a test that edits the
  // document and then calls fill() again gets a reader that sees those edits.
  std::unique_ptr<FillStitch> fill(const std::string& id = "p") const {
    return std::make_unique<FillStitch>(document->get_element_by_id(id));
  }
};

// The starting and ending point symbols come before the body, so the use elements that command()
// writes can refer to them.
Design design(const std::string& body) {
  return {testing::svg_document("<defs><symbol id='velunda_starting_point'/><symbol id='velunda_ending_point'/>"
                                "</defs>" +
                                body)};
}

// The attributes are put in as raw text, so callers pass whole attributes with their own quotes.
// The id defaults to "p", which is the id that command() connects to.
std::string filled(const std::string& d, const std::string& attributes = "", const std::string& id = "p",
                   const std::string& style = "fill:#ff0000;stroke:none") {
  return "<path id='" + id + "' d='" + d + "' style='" + style + "' " + attributes + "/>";
}

// A command symbol at (x, y) attached to the path "p".
std::string command(const std::string& name, double x, double y) {
  // The use element places the symbol at (x, y). The connector path links that use to '#p' through
  // its inkscape connection attributes, so a command attaches only to an element whose id is p.
  const std::string use_id = "use_" + name;
  return "<use id='" + use_id + "' xlink:href='#velunda_" + name + "' x='" + std::to_string(x) + "' y='" +
         std::to_string(y) + "'/><path id='conn_" + name + "' d='M 0,0 1,1' inkscape:connection-start='#" + use_id +
         "' inkscape:connection-end='#p'/>";
}

// A 40 x 40 square from 10 to 50 on both axes, with an area of 1600 square units.
const std::string SQUARE = "M 10,10 H 50 V 50 H 10 Z";

// Joins the stitches of every group in group order, so front() is the first stitch sewn and back()
// is the last.
std::vector<Stitch> all_stitches(const std::vector<StitchGroup>& groups) {
  std::vector<Stitch> out;
  for (const auto& g : groups) out.insert(out.end(), g.stitches.begin(), g.stitches.end());
  return out;
}

// Uses dynamic_cast, so a message of a type derived from T is counted as well.
template <typename T>
int count_of(const ValidationMessages& messages) {
  return static_cast<int>(std::count_if(messages.begin(), messages.end(), [](const auto& m) {
    return dynamic_cast<const T*>(m.get()) != nullptr;
  }));
}

// ------------------------------------------------------------ parameters

TEST(FillParams, TableDeclaresTheFillParameters) {
  auto params = FillStitch::fill_params();
  std::map<std::string, Param> by_name;
  // Keyed by name; if a name appeared twice, the later entry would replace the earlier one.
  for (const auto& p : params) by_name[p.name] = p;
  struct Case {
    const char* name;
    const char* type;
    const char* default_value;  // nullptr: none
    int sort_index;
  };
  // sort_index 0 is expected for the underlay entries. A nullptr default means the parameter must
  // have no default at all. The empty string for random_seed is a real default and differs from
  // having none.
  const Case cases[] = {
      {"auto_fill", "toggle", "true", 1},
      {"fill_method", "combo", "0", 2},
      {"expand_mm", "float", "0", 20},
      {"angle", "float", "0", 21},
      {"tartan_angle", "float", "-45", 21},
      {"max_stitch_length_mm", "float", "3.0", 22},
      {"row_spacing_mm", "float", "0.25", 23},
      {"end_row_spacing_mm", "float", nullptr, 24},
      {"staggers", "int", "4", 25},
      {"running_stitch_tolerance_mm", "float", "0.1", 43},
      {"herringbone_width_mm", "int", "0", 63},
      {"random_seed", "random_seed", "", 100},
      {"fill_underlay", "toggle", "true", 0},
      {"fill_underlay_angle", "float", nullptr, 0},
      {"underlay_underpath", "boolean", "true", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ASSERT stops this case before operator[] could insert an empty Param for a missing name.
    ASSERT_TRUE(by_name.count(c.name));
    const Param& p = by_name[c.name];
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.sort_index, c.sort_index);
    if (c.default_value) {
      EXPECT_EQ(p.default_value, std::optional<std::string>(c.default_value));
    } else {
      EXPECT_FALSE(p.default_value.has_value());
    }
  }
  // The combo ids must keep this exact order, with legacy_fill last.
  const Param& method = by_name["fill_method"];
  std::vector<std::string> ids;
  for (const auto& o : method.combo_options) ids.push_back(o.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"auto_fill", "circular_fill", "contour_fill", "guided_fill",
                                           "linear_gradient_fill", "meander_fill", "tartan_fill", "legacy_fill"}));
  // operator[] would default-construct a missing entry, so these two checks also require the inset
  // parameter to be in the table.
  EXPECT_EQ(by_name["fill_underlay_inset_mm"].group, std::optional<std::string>("Fill Underlay"));
  EXPECT_TRUE(by_name["fill_underlay_inset_mm"].select_items.empty());
  // Shown for every method but the legacy fill.
  const auto& expand_items = by_name["expand_mm"].select_items;
  // fill_method offers eight methods, and expand_mm is tied to seven of them. None of its entries
  // names legacy_fill.
  EXPECT_EQ(expand_items.size(), 7u);
  EXPECT_EQ(std::count(expand_items.begin(), expand_items.end(), std::pair<std::string, std::string>(
                                                                    "fill_method", "legacy_fill")),
            0);
  // The element also offers the shared parameters.
  auto d = design(filled(SQUARE));
  // get_params() returns more than fill_params(): it also holds parameters such as trim_after.
  auto all = d.fill()->get_params();
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const Param& p) { return p.name == "trim_after"; }));
}

TEST(FillParams, ReadersApplyDefaultsAndBounds) {
  struct Case {
    const char* attributes;
    double (FillStitch::*reader)() const;
    double expected;
  };
  // Each case builds a fresh square and calls one reader through a member pointer. Row spacing
  // 0.01 mm is raised to 0.1 mm, text that is not a number falls back to the 0.25 mm default, and
  // a zero maximum stitch length becomes 0.1 mm. A zero running stitch length becomes 0.01 px, not
  // mm. angle is returned in radians, a fractional stagger is kept, and tartan_angle stays in
  // degrees. Underlay row spacing is three times the row spacing (0.4 mm gives 1.2 mm), and an
  // explicit 0 gives the same result.
  const Case cases[] = {
      {"", &FillStitch::row_spacing, 0.25 * MM},
      {"velunda:row_spacing_mm='0.01'", &FillStitch::row_spacing, 0.1 * MM},
      {"velunda:row_spacing_mm='nonsense'", &FillStitch::row_spacing, 0.25 * MM},
      {"velunda:max_stitch_length_mm='0'", &FillStitch::max_stitch_length, 0.1 * MM},
      {"", &FillStitch::running_stitch_tolerance, 0.2 * MM},
      {"velunda:running_stitch_length_mm='0'", &FillStitch::running_stitch_length, 0.01},
      {"velunda:angle='90'", &FillStitch::angle, std::numbers::pi / 2},
      {"velunda:staggers='2.5'", &FillStitch::staggers, 2.5},
      {"", &FillStitch::staggers, 4.0},
      {"velunda:row_spacing_mm='0.4'", &FillStitch::fill_underlay_row_spacing, 1.2 * MM},
      {"velunda:row_spacing_mm='0.4' velunda:fill_underlay_row_spacing_mm='0'",
       &FillStitch::fill_underlay_row_spacing, 1.2 * MM},
      {"velunda:max_stitch_length_mm='4'", &FillStitch::fill_underlay_max_stitch_length, 4 * MM},
      {"velunda:random_stitch_length_jitter_percent='-5'", &FillStitch::random_stitch_length_jitter, 0.0},
      {"", &FillStitch::tartan_angle, -45.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    auto d = design(filled(SQUARE, c.attributes));
    // The member pointer is applied to the dereferenced fill, which is a temporary that lives
    // until the end of this expression.
    EXPECT_NEAR(((*d.fill()).*c.reader)(), c.expected, 1e-9);
  }
  // Each value here is out of range: a negative end spacing, one negative percentage, a negative
  // pull compensation, and zero repeats.
  auto d = design(filled(SQUARE, "velunda:end_row_spacing_mm='-1' velunda:pull_compensation_percent='10 -20' "
                                 "velunda:pull_compensation_mm='-1' velunda:repeats='0'"));
  auto fill = d.fill();
  // A negative end row spacing is treated as unset, not kept.
  EXPECT_FALSE(fill->end_row_spacing().has_value());
  // Percentages become fractions, with 10 read as 0.1. The negative second value, -20, is raised
  // to 0.
  EXPECT_EQ(fill->pull_compensation_percent(), std::make_pair(0.1, 0.0));
  EXPECT_EQ(fill->pull_compensation_px(), std::make_pair(0.0, 0.0));
  // A repeat count of 0 is read as 1.
  EXPECT_EQ(fill->repeats(), 1);
  EXPECT_EQ(fill->fill_method(), "auto_fill");
  EXPECT_TRUE(fill->auto_fill());
  EXPECT_TRUE(fill->fill_underlay());
}

TEST(FillParams, UnderlayAngles) {
  struct Case {
    const char* attributes;
    std::vector<double> degrees;
  };
  // Without an explicit underlay angle, the underlay runs 90 degrees from the fill angle, so angle
  // 30 gives 120. Values separated by a comma and one space give two angles. The no-space form,
  // the double-space form and text that is not a number all fall back to the single default of 90.
  const Case cases[] = {
      {"", {90}},
      {"velunda:angle='30'", {120}},
      {"velunda:fill_underlay_angle='0, 90'", {0, 90}},
      {"velunda:fill_underlay_angle='0,90'", {90}},
      {"velunda:fill_underlay_angle='45'", {45}},
      {"velunda:fill_underlay_angle='0  90'", {90}},
      {"velunda:fill_underlay_angle='x'", {90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    auto d = design(filled(SQUARE, c.attributes));
    auto angles = d.fill()->fill_underlay_angle();
    ASSERT_EQ(angles.size(), c.degrees.size());
    // Angles are expected in radians.
    for (std::size_t i = 0; i < angles.size(); ++i) EXPECT_NEAR(angles[i], c.degrees[i] * std::numbers::pi / 180, 1e-12);
  }
}

// ------------------------------------------------------------ shapes

struct ShapeCase {
  // This label also becomes the test name through the name generator of the suite.
  const char* label;
  const char* d;
  const char* attributes;
  // The number of polygons in the prepared MultiPolygon; 0 stands for an empty shape.
  std::size_t polygons;
  // Whether any stitch at all is expected.
  bool stitches;
};

class FillShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(FillShapes, PreparesAndStitchesInsideTheShape) {
  const ShapeCase& c = GetParam();
  auto d = design(filled(c.d, c.attributes));
  auto fill = d.fill();
  // The prepared shape is a reference into the element, so fill must outlive it.
  const geos::Geometry& shape = fill->shape();
  ASSERT_TRUE(shape.is_valid());
  // The prepared shape is either empty or a MultiPolygon, even when there is only one part.
  ASSERT_TRUE(shape.is_empty() || shape.type() == geos::GeometryType::MultiPolygon);
  EXPECT_EQ(shape.is_empty() ? 0u : shape.num_geometries(), c.polygons);
  // Degenerate input such as a two-point path must still give no validation errors; it just
  // produces nothing to sew.
  EXPECT_TRUE(fill->validation_errors().empty());

  auto groups = fill->to_stitch_groups(nullptr, nullptr);
  auto stitches = all_stitches(groups);
  EXPECT_EQ(!stitches.empty(), c.stitches);
  // Every group takes its thread colour from the red fill in the style.
  for (const auto& g : groups) EXPECT_EQ(g.color, std::optional<ThreadColor>(ThreadColor("#ff0000")));
  for (const Stitch& s : stitches) {
    Point p = s.position();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    // Every stitch must lie within one user unit of the prepared shape, which leaves room for
    // rounding at the edges.
    EXPECT_LE(shape.distance(geos::Geometry::point(p.x, p.y)), 1.0) << p.x << "," << p.y;
  }
}

// The bow tie splits at its crossing into 2 triangles. A bar 0.3 units tall still gets stitches. A
// two-point path and a collinear closed path give an empty shape. In the two out-and-back cases
// only the enclosing subpath counts, so one polygon remains. legacy_by_toggle sets auto_fill
// false, and that decides the method even though fill_method names contour_fill. The last case
// combines rotation, pull compensation, a negative expand and an underlay inset.
INSTANTIATE_TEST_SUITE_P(
    Shapes, FillShapes,
    ::testing::Values(ShapeCase{"square", "M 10,10 H 50 V 50 H 10 Z", "", 1, true},
                      ShapeCase{"square_with_hole", "M 10,10 H 50 V 50 H 10 Z M 20,20 V 40 H 40 V 20 Z", "", 1, true},
                      ShapeCase{"bow_tie", "M 10,10 L 50,50 V 10 L 10,50 Z", "", 2, true},
                      ShapeCase{"thinner_than_rows", "M 10,10 H 60 V 10.3 H 10 Z", "", 1, true},
                      ShapeCase{"two_point_path", "M 10,10 L 20,20", "", 0, false},
                      ShapeCase{"zero_area", "M 10,10 L 20,20 L 30,30 Z", "", 0, false},
                      // A subpath that goes out and back encloses nothing; the rest is still sewn.
                      ShapeCase{"triangle_with_out_and_back_subpath",
                                "M 10,10 L 90,10 L 50,90 Z M 320,99 L 321,100 L 320,99 z", "", 1, true},
                      ShapeCase{"square_with_out_and_back_inside", "M 10,10 H 50 V 50 H 10 Z M 20,20 L 30,30 L 20,20",
                                "", 1, true},
                      ShapeCase{"two_squares", "M 10,10 H 30 V 30 H 10 Z M 60,10 H 80 V 30 H 60 Z", "", 2, true},
                      ShapeCase{"legacy", "M 10,10 H 50 V 50 H 10 Z", "velunda:fill_method='legacy_fill'", 1, true},
                      ShapeCase{"legacy_by_toggle", "M 10,10 H 50 V 50 H 10 Z M 20,20 V 40 H 40 V 20 Z",
                                "velunda:auto_fill='false' velunda:fill_method='contour_fill'", 1, true},
                      ShapeCase{"rotated_with_pull", "M 10,10 H 50 V 50 H 10 Z",
                                "velunda:angle='30' velunda:pull_compensation_mm='0.1' "
                                "velunda:expand_mm='-1' velunda:fill_underlay_inset_mm='1'",
                                1, true}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.label); });

TEST(FillShape, OriginalShapeUsesLargestSubpathAsExterior) {
  // The hole is written before the outer square, yet the larger subpath still becomes the
  // exterior.
  auto d = design(filled("M 20,20 V 40 H 40 V 20 Z M 10,10 H 50 V 50 H 10 Z"));
  auto fill = d.fill();
  const geos::Geometry& original = fill->original_shape();
  ASSERT_EQ(original.type(), geos::GeometryType::Polygon);
  EXPECT_EQ(original.num_interiors(), 1u);
  // 1600 for the outer square minus 400 for the 20 x 20 hole gives 1200. The prepared shape must
  // keep the same area.
  EXPECT_NEAR(original.area(), 1600 - 400, 1e-9);
  EXPECT_NEAR(fill->shape().area(), 1200, 1e-6);
}

// Overlapping subpaths follow the fill rule: one area under nonzero (no
// warning: that is how the drawing is painted), the parts covered once under
// evenodd, where the user is told that the border crosses itself.
TEST(FillShape, OverlappingSubpathsFollowTheFillRule) {
  // The 30 x 30 squares overlap on 15 x 15, or 225. Under nonzero they join into 900 + 900 - 225 =
  // 1575. Under evenodd the overlap is dropped from both squares, which gives 1350 and one border
  // crossing warning.
  const struct {
    const char* rule;
    double area;
    int crossing_warnings;
  } cases[] = {{"nonzero", 900 + 900 - 225, 0}, {"evenodd", 900 + 900 - 2 * 225, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    // The rule is given both as an attribute and inside the style.
    auto d = design(filled("M 10,10 H 40 V 40 H 10 Z M 25,25 H 55 V 55 H 25 Z",
                           std::string("fill-rule='") + c.rule + "'", "p",
                           std::string("fill:#ff0000;stroke:none;fill-rule:") + c.rule));
    auto fill = d.fill();
    const geos::Geometry& shape = fill->shape();
    ASSERT_TRUE(shape.is_valid());
    EXPECT_NEAR(shape.area(), c.area, 1e-6);
    EXPECT_EQ(count_of<BorderCrossWarning>(fill->validation_warnings()), c.crossing_warnings);
    auto stitches = all_stitches(fill->to_stitch_groups(nullptr, nullptr));
    ASSERT_FALSE(stitches.empty());
    for (const Stitch& s : stitches) EXPECT_LE(shape.distance(geos::Geometry::point(s.x, s.y)), 1.0);
  }
}

TEST(FillShape, ClipRegionCutsTheShape) {
  // The clip keeps x from 0 to 30, so only the 20-unit-wide strip from 10 to 30 of the
  // 40-unit-tall square remains, an area of 800.
  auto d = design("<defs><clipPath id='c'><rect x='0' y='0' width='30' height='100'/></clipPath></defs>" +
                  filled(SQUARE, "clip-path='url(#c)'"));
  EXPECT_NEAR(d.fill()->shape().area(), 20 * 40, 1e-6);
}

// ------------------------------------------------------------ validation

TEST(FillValidation, WarningsOfOddShapes) {
  {
    SCOPED_TRACE("two disjoint squares");
    // Two squares apart raise one unconnected warning for the whole element, not one per part, and
    // no crossing warning.
    auto d = design(filled("M 10,10 H 30 V 30 H 10 Z M 60,10 H 80 V 30 H 60 Z"));
    auto warnings = d.fill()->validation_warnings();
    EXPECT_EQ(count_of<UnconnectedWarning>(warnings), 1);
    EXPECT_EQ(count_of<BorderCrossWarning>(warnings), 0);
  }
  {
    SCOPED_TRACE("bow-tie");
    auto d = design(filled("M 10,10 L 50,50 V 10 L 10,50 Z"));
    auto warnings = d.fill()->validation_warnings();
    EXPECT_EQ(count_of<BorderCrossWarning>(warnings), 1);
    auto it = std::find_if(warnings.begin(), warnings.end(),
                           [](const auto& w) { return dynamic_cast<BorderCrossWarning*>(w.get()) != nullptr; });
    // The diagonals of the bow tie cross at the centre of the 10..50 box, which is (30, 30).
    EXPECT_NEAR((*it)->position.x, 30, 1e-6);
    EXPECT_NEAR((*it)->position.y, 30, 1e-6);
  }
  {
    SCOPED_TRACE("two small polygons of 7 and 8");
    // Shapes of area 7 and 8 each raise their own small shape warning, marked at its centre: x =
    // 3.5 for the first and 20 + 4 = 24 for the second. Each warning carries the inkscape:label of
    // the element.
    auto d = design(filled("M 0,0 H 7 V 1 H 0 Z M 20,0 H 28 V 1 H 20 Z", "inkscape:label='tiny'"));
    auto warnings = d.fill()->validation_warnings();
    ASSERT_EQ(count_of<SmallShapeWarning>(warnings), 2);
    std::vector<double> xs;
    for (const auto& w : warnings) {
      if (dynamic_cast<SmallShapeWarning*>(w.get())) {
        xs.push_back(w->position.x);
        EXPECT_EQ(w->label, "tiny");
      }
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], 3.5, 1e-9);
    EXPECT_NEAR(xs[1], 24, 1e-9);
  }
  {
    SCOPED_TRACE("expand and inset too large");
    // Shrinking by 50 mm and insetting the underlay by 50 mm both use up a 40-unit square. Each
    // raises its own warning, but no small shape warning.
    auto d = design(filled(SQUARE, "velunda:expand_mm='-50' velunda:fill_underlay_inset_mm='50'"));
    auto fill = d.fill();
    auto warnings = fill->validation_warnings();
    EXPECT_EQ(count_of<ExpandWarning>(warnings), 1);
    EXPECT_EQ(count_of<UnderlayInsetWarning>(warnings), 1);
    EXPECT_EQ(count_of<SmallShapeWarning>(warnings), 0);
    // The shape is then filled at its own size.
    auto stitches = all_stitches(fill->to_stitch_groups(nullptr, nullptr));
    ASSERT_FALSE(stitches.empty());
    double max_x = 0;
    for (const auto& s : stitches) max_x = std::max(max_x, s.position().x);
    // With the oversized expand left out, the stitches reach close to the right edge at x = 50.
    EXPECT_GT(max_x, 48);
  }
  {
    SCOPED_TRACE("fill and stroke");
    // A plain fill that also has a stroke raises exactly one stroke-and-fill warning.
    auto d = design(filled(SQUARE, "", "p", "fill:#ff0000;stroke:#000000"));
    auto warnings = d.fill()->validation_warnings();
    EXPECT_EQ(count_of<StrokeAndFillWarning>(warnings), 1);
  }
  {
    SCOPED_TRACE("clean square");
    auto d = design(filled(SQUARE));
    EXPECT_TRUE(d.fill()->validation_warnings().empty());
  }
}

TEST(FillValidation, GuidedFillGuideLines) {
  const std::string guided = "velunda:fill_method='guided_fill'";
  // A path is a guide line when its style has marker-start set to the guide line marker.
  auto guide = [](const std::string& id, const std::string& d) {
    return "<path id='" + id + "' d='" + d + "' style='fill:none;stroke:#000000;marker-start:url(#velunda-guide-line-marker)'/>";
  };
  struct Case {
    const char* label;
    std::string guides;
    int missing, multiple, disjoint;
  };
  // The guides sit in the same group as the fill. None gives a missing warning. One guide across
  // the square gives no warning. One lying fully outside the shape, from 60 to 90, gives a
  // disjoint warning. Two guides give a multiple warning.
  const Case cases[] = {
      {"none", "", 1, 0, 0},
      {"inside", guide("g1", "M 15,30 H 45"), 0, 0, 0},
      {"outside", guide("g1", "M 60,30 H 90"), 0, 0, 1},
      {"two", guide("g1", "M 15,30 H 45") + guide("g2", "M 15,20 H 45"), 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A stroke on the fill gives no stroke warning for a guided fill.
    auto d = design("<g>" + filled(SQUARE, guided, "p", "fill:#ff0000;stroke:#000000") + c.guides + "</g>");
    auto warnings = d.fill()->validation_warnings();
    EXPECT_EQ(count_of<MissingGuideLineWarning>(warnings), c.missing);
    EXPECT_EQ(count_of<MultipleGuideLineWarning>(warnings), c.multiple);
    EXPECT_EQ(count_of<DisjointGuideLineWarning>(warnings), c.disjoint);
    EXPECT_EQ(count_of<StrokeAndFillWarning>(warnings), 0);
  }
}

// Guide lines are found through an index of the marker-carrying objects of
// each group; marking, unmarking and moving objects between groups is seen
// by the next element that asks.
TEST(FillValidation, GuideLinesFollowEditsOfTheDocument) {
  // g1 shares the group with the fill but has no marker at first. g2 has the marker, written with
  // spaces around the colon, but sits in another group, so the fill starts with one missing guide
  // line.
  auto d = design("<g id='group'>" + filled(SQUARE, "velunda:fill_method='guided_fill'") +
                  "<path id='g1' d='M 15,30 H 45' style='fill:none;stroke:#000000'/></g>"
                  "<g id='other'><path id='g2' d='M 15,20 H 45' "
                  "style='fill:none;stroke:#000000;marker-start : url(#velunda-guide-line-marker)'/></g>");
  // Each call builds a new element and reads warnings again, so each check sees the current state
  // of the document.
  auto missing = [&] { return count_of<MissingGuideLineWarning>(d.fill()->validation_warnings()); };
  auto multiple = [&] { return count_of<MultipleGuideLineWarning>(d.fill()->validation_warnings()); };
  EXPECT_EQ(missing(), 1);
  host::Element g1 = d.document->get_element_by_id("g1");
  // Adding the marker to g1 through the style counts as marking it, and the missing warning goes
  // away.
  g1.set("style", "fill:none;stroke:#000000;marker-start:url(#velunda-guide-line-marker)");
  EXPECT_EQ(missing(), 0);
  EXPECT_EQ(multiple(), 0);
  // Moving g2, with its spaced marker declaration, into the group of the fill gives two guides and
  // so one multiple warning.
  d.document->get_element_by_id("group").append(d.document->get_element_by_id("g2"));
  EXPECT_EQ(multiple(), 1);
  // Once both guides are removed, the fill is back to one missing warning.
  g1.remove();
  d.document->get_element_by_id("g2").remove();
  EXPECT_EQ(missing(), 1);
}

// ------------------------------------------------------------ stitching

// Parameters that would make a fill of a square metre need hundreds of
// millions of stitches stop the fill before any stitch is made, with a
// message that names the object and the parameters to change.
TEST(FillBudget, AbsurdSpacingsStopBeforeStitching) {
  // 3780 units per side, the square metre named in the comment above.
  const std::string metre = "M 0,0 H 3780 V 3780 H 0 Z";
  struct Case {
    const char* attributes;
    const char* named;
  } cases[] = {
      {"velunda:max_stitch_length_mm='1e-9'", "max_stitch_length_mm"},
      {"velunda:row_spacing_mm='1e-6'", "row_spacing_mm"},
      {"velunda:fill_underlay_row_spacing_mm='1e-6' velunda:fill_underlay_max_stitch_length_mm='1e-9'",
       "fill_underlay_row_spacing_mm"},
      {"velunda:fill_method='legacy_fill' velunda:row_spacing_mm='0'", "row_spacing_mm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    auto d = design(filled(metre, c.attributes));
    try {
      d.fill()->to_stitch_groups(nullptr, nullptr);
      // Reached only if no exception was thrown.
      FAIL() << "the fill was stitched";
    } catch (const VelundaException& error) {
      const std::string message = error.what();
      // rfind with a start position of 0 tests whether the message starts with "p: ".
      EXPECT_EQ(message.rfind("p: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.named), std::string::npos) << message;
    }
  }
  // A small shape grown by a kilometre is as large.
  auto expanded = design(filled(SQUARE, "velunda:expand_mm='1000000'"));
  // Growing by 1,000,000 mm is the kilometre from the comment, far past the budget.
  EXPECT_THROW(expanded.fill()->to_stitch_groups(nullptr, nullptr), VelundaException);
  // The same square metre at sensible settings is within the budget's reach
  // of estimates: a 10 cm square at the finest settings is stitched.
  auto fine = design(filled("M 0,0 H 378 V 378 H 0 Z", "velunda:row_spacing_mm='0.1' velunda:max_stitch_length_mm='1'"));
  EXPECT_FALSE(all_stitches(fine.fill()->to_stitch_groups(nullptr, nullptr)).empty());
}

// Parameters that ran away before any budget looked at them: a pull
// compensation of a metre is read as the largest declared one, and a
// circular fill with a running stitch length of 0 stops before its rings
// are made.
TEST(FillBudget, RunawayParametersAreBoundedBeforeStitching) {
  // 302 units per side, the eighty millimetres of the name.
  const std::string eighty_mm = "M 0,0 H 302 V 302 H 0 Z";
  // Both values of the pair are far beyond the largest declared compensation.
  for (const char* pull : {"1000 1e9"}) {
    SCOPED_TRACE(pull);
    auto d = design(filled(eighty_mm, std::string("velunda:pull_compensation_mm='") + pull + "'"));
    const auto stitches = all_stitches(d.fill()->to_stitch_groups(nullptr, nullptr));
    ASSERT_FALSE(stitches.empty());
    // Rows grow by at most the declared 20 mm on each side.
    for (const Point& p : stitches) {
      // One unit of slack past the 20 mm limit on each side of the 0..302 square.
      EXPECT_GE(p.x, -20 * PIXELS_PER_MM - 1);
      EXPECT_LE(p.x, 302 + 20 * PIXELS_PER_MM + 1);
    }
  }
  struct Case {
    const char* attributes;
    const char* named;
  } cases[] = {
      {"velunda:fill_method='circular_fill' velunda:running_stitch_length_mm='0'", "running_stitch_length_mm"},
      {"velunda:pull_compensation_percent='1e9' velunda:row_spacing_mm='0.05' velunda:max_stitch_length_mm='0.2'",
       "pull_compensation_percent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    auto d = design(filled(eighty_mm, c.attributes));
    try {
      d.fill()->to_stitch_groups(nullptr, nullptr);
      FAIL() << "the fill was stitched";
    } catch (const VelundaException& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
  }
}

TEST(FillStitching, UnderlayComesBeforeTheTopLayer) {
  // Two underlay angles give two underlay groups, followed by one top group.
  auto d = design(filled(SQUARE, "velunda:fill_underlay_angle='0 90'"));
  auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(groups[i].stitches.front().tags.has("auto_fill_underlay"));
    // Underlay groups are not forced to carry lock stitches.
    EXPECT_FALSE(groups[i].force_lock_stitches);
  }
  EXPECT_TRUE(groups[2].stitches.front().tags.has("auto_fill_top"));
  EXPECT_FALSE(groups[2].stitches.front().tags.has("auto_fill_underlay"));
  // Each layer starts where the previous one ended.
  EXPECT_LT(groups[1].stitches.front().position().distance(groups[0].stitches.back().position()), 1.0);
  EXPECT_LT(groups[2].stitches.front().position().distance(groups[1].stitches.back().position()), 1.0);

  auto without = design(filled(SQUARE, "velunda:fill_underlay='false'"));
  auto top_only = without.fill()->to_stitch_groups(nullptr, nullptr);
  // With underlay turned off, only the top layer remains, as a single group.
  ASSERT_EQ(top_only.size(), 1u);
  EXPECT_TRUE(top_only[0].stitches.front().tags.has("auto_fill_top"));
}

TEST(FillStitching, StartAndEndCommandsAreHonoured) {
  // The start command sits on the corner (50, 50) and the end command on the opposite corner (10,
  // 10).
  auto d = design(filled(SQUARE) + command("starting_point", 50, 50) + command("ending_point", 10, 10));
  auto fill = d.fill();
  // With both commands attached, the element reports that it does not use the previous stitch or
  // the next element.
  EXPECT_FALSE(fill->uses_previous_stitch());
  EXPECT_FALSE(fill->uses_next_element());
  ASSERT_TRUE(fill->first_stitch().has_value());
  EXPECT_EQ(*fill->first_stitch(), Point(50, 50));
  // A previous group elsewhere does not move the start.
  StitchGroup previous;
  previous.add_stitch(Point(0, 100));
  // The previous stitch at (0, 100) is ignored because the start command takes precedence.
  auto stitches = all_stitches(fill->to_stitch_groups(&previous, nullptr));
  ASSERT_FALSE(stitches.empty());
  // Two units of tolerance are allowed around each command point.
  EXPECT_LT(stitches.front().position().distance(Point(50, 50)), 2.0);
  EXPECT_LT(stitches.back().position().distance(Point(10, 10)), 2.0);
}

TEST(FillStitching, StartsAtThePreviousStitchWithoutCommand) {
  auto d = design(filled(SQUARE, "velunda:fill_underlay='false'"));
  auto fill = d.fill();
  EXPECT_TRUE(fill->uses_previous_stitch());
  EXPECT_FALSE(fill->first_stitch().has_value());
  StitchGroup previous;
  // (52, 12) lies two units right of the square. The nearest border point is (50, 12), and that is
  // where sewing is expected to begin.
  previous.add_stitch(Point(52, 12));
  auto stitches = all_stitches(fill->to_stitch_groups(&previous, nullptr));
  ASSERT_FALSE(stitches.empty());
  EXPECT_LT(stitches.front().position().distance(Point(50, 12)), 2.0);
}

TEST(FillStitching, SectionsOrderedLeftToRightOrByDistanceToStart) {
  // The right square is written first, so any left-to-right order must come from sorting.
  const std::string two = "M 60,10 H 80 V 30 H 60 Z M 10,10 H 30 V 30 H 10 Z";
  {
    auto d = design(filled(two, "velunda:fill_underlay='false'"));
    auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
    ASSERT_EQ(groups.size(), 2u);
    // Without a start command, the left square is sewn first and the right one second.
    EXPECT_LT(groups[0].stitches.front().position().x, 31);
    EXPECT_GT(groups[1].stitches.front().position().x, 59);
  }
  {
    // A start command at (85, 20), to the right of the right square, puts that square first. The
    // left square then comes last and ends the element.
    auto d = design(filled(two, "velunda:fill_underlay='false'") + command("starting_point", 85, 20));
    auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_GT(groups[0].stitches.front().position().x, 59);
    EXPECT_LT(groups[1].stitches.back().position().x, 31);
  }
}

TEST(FillStitching, UnknownMethodSewsAsAutoFill) {
  // A method name that is not in the combo list still produces stitches.
  auto d = design(filled(SQUARE, "velunda:fill_method='whatever'"));
  EXPECT_FALSE(d.fill()->to_stitch_groups(nullptr, nullptr).empty());
}

TEST(FillStitching, LegacyFillKeepsLocksAndColour) {
  // In legacy fill every group keeps the forced lock stitches and the red thread.
  auto d = design(filled(SQUARE, "velunda:fill_method='legacy_fill' velunda:force_lock_stitches='true'"));
  auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
  ASSERT_FALSE(groups.empty());
  for (const auto& g : groups) {
    EXPECT_TRUE(g.force_lock_stitches);
    EXPECT_EQ(g.color, std::optional<ThreadColor>(ThreadColor("#ff0000")));
  }
}

TEST(FillStitching, ColorSortGroupsColoursInFirstAppearanceOrder) {
  auto group = [](const char* colour, double x) {
    StitchGroup g;
    g.color = ThreadColor(colour);
    g.add_stitch(Point(x, 0));
    return g;
  };
  // The x of each stitch marks the original position of its group, so the sorted order can be read
  // back from the x values.
  std::vector<StitchGroup> groups{group("#ff0000", 1), group("#00ff00", 2), group("#ff0000", 3),
                                  group("#0000ff", 4), group("#00ff00", 5)};
  FillStitch::color_sort(groups);
  std::vector<double> xs;
  for (const auto& g : groups) xs.push_back(g.stitches.front().position().x);
  // Colours keep the order in which they first appear (red, green, blue), and groups of one colour
  // keep their relative order: red 1 and 3, green 2 and 5, blue 4.
  EXPECT_EQ(xs, (std::vector<double>{1, 3, 2, 5, 4}));
}

TEST(FillDiscovery, FilledPathBecomesFillStitch) {
  auto d = design(filled(SQUARE, "", "p", "fill:#ff0000;stroke:#000000"));
  // A path with both fill and stroke gives two elements: the fill first, then the stroke.
  auto elements = node_to_elements(d.document->get_element_by_id("p"));
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0]->type_name(), "FillStitch");
  EXPECT_EQ(elements[1]->type_name(), "Stroke");
  // The stroke is passed as the next element when the fill is stitched.
  auto stitched = elements[0]->to_stitch_groups(nullptr, elements[1].get());
  EXPECT_FALSE(stitched.empty());
}

}  // namespace
}  // namespace velunda

// ---------------------------------------------------------------- fill rule

namespace velunda {
namespace {

struct FillRuleCase {
  const char* name;
  const char* d;
  const char* style;
  // The expected area after the rule of the style is applied.
  double area;  // of the shape, in square user units
};

class FillRule : public ::testing::TestWithParam<FillRuleCase> {};

TEST_P(FillRule, ShapeFollowsTheElementsRule) {
  const FillRuleCase& c = GetParam();
  Design d = design(filled(c.d, "", "p", c.style));
  EXPECT_NEAR(d.fill()->shape().area(), c.area, 1e-6) << c.name;
}

// Two 60 x 6 and 6 x 30 bars crossing on a 6 x 6 square; a 20 x 20 square
// with a 10 x 10 square inside, drawn in the same or the other direction.
constexpr const char* kCross = "M 0 12 L 0 18 L 60 18 L 60 12 z M 27 0 L 27 30 L 33 30 L 33 0 z";
// Both subpaths are drawn in the same turning direction. Under nonzero the inner square gives
// winding 2 and stays filled, for an area of 400; under evenodd it becomes a hole, for 300.
constexpr const char* kSameDirection = "M 0 0 H 20 V 20 H 0 Z M 5 5 H 15 V 15 H 5 Z";
// The inner square is drawn the other way, so it is a hole under both rules: 400 - 100 = 300.
constexpr const char* kOtherDirection = "M 0 0 H 20 V 20 H 0 Z M 5 5 V 15 H 15 V 5 Z";

// Both bars of the cross are drawn in the same turning direction, so their 6 x 6 overlap has
// winding 2. Nonzero, the default, counts the overlap once: 360 + 180 - 36 = 504. Evenodd drops it
// from both bars: 360 + 180 - 72 = 468.
INSTANTIATE_TEST_SUITE_P(
    Rules, FillRule,
    ::testing::Values(FillRuleCase{"cross_nonzero_default", kCross, "fill:#c00", 360 + 180 - 36},
                      FillRuleCase{"cross_nonzero", kCross, "fill:#c00;fill-rule:nonzero", 360 + 180 - 36},
                      FillRuleCase{"cross_evenodd", kCross, "fill:#c00;fill-rule:evenodd", 360 + 180 - 72},
                      FillRuleCase{"ring_same_direction_nonzero", kSameDirection, "fill:#c00", 400},
                      FillRuleCase{"ring_same_direction_evenodd", kSameDirection, "fill:#c00;fill-rule:evenodd",
                                   300},
                      FillRuleCase{"ring_other_direction_nonzero", kOtherDirection, "fill:#c00", 300},
                      FillRuleCase{"ring_other_direction_evenodd", kOtherDirection,
                                   "fill:#c00;fill-rule:evenodd", 300}),
    [](const ::testing::TestParamInfo<FillRuleCase>& info) { return std::string(info.param.name); });

// The cross of the shared fixture: under the default rule its centre is sewn.
TEST(FillRule, CrossCentreIsSewn) {
  // The namespace is registered before the fixture is loaded from the shared directory.
  register_velunda_namespace();
  auto document = host::Document::load_file(std::filesystem::path(VELUNDA_SHARED_DIR) / "fixtures" / "quality" /
                                            "cross_nonzero.svg");
  FillStitch cross(document->get_element_by_id("cross"));
  const auto stitches = all_stitches(cross.to_stitch_groups(nullptr, nullptr));
  ASSERT_FALSE(stitches.empty());
  // The document is in mm; the centre square spans 27..33 on both bars.
  const Point centre = Point(30, 15) * MM;
  std::size_t near_centre = 0;
  for (const Stitch& s : stitches)
    if (s.position().distance(centre) < 2.5 * MM) ++near_centre;
  EXPECT_GE(near_centre, 4u);
}

}  // namespace
}  // namespace velunda

// ---------------------------------------------------------------- gradient fills

namespace velunda {
namespace {

struct GradientColorCase {
  const char* name;
  // It must carry the id "g", because the fill refers to it as url(#g).
  const char* gradient;  // the gradient element, id "g"
  const char* shape;     // path data
  // Upper-case hex, as returned by to_hex_str().
  const char* expected;  // thread colour
};

class GradientColor : public ::testing::TestWithParam<GradientColorCase> {};

TEST_P(GradientColor, ThreadTakesTheStopCoveringMostOfTheShape) {
  const GradientColorCase& c = GetParam();
  Design d = design(std::string("<defs>") + c.gradient + "</defs>" +
                    filled(c.shape, "", "p", "fill:url(#g);stroke:none"));
  // Both the element colour and the colour of its first group must match the expected thread.
  EXPECT_EQ(d.fill()->color().to_hex_str(), c.expected) << c.name;
  const auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
  ASSERT_FALSE(groups.empty());
  ASSERT_TRUE(groups.front().color);
  EXPECT_EQ(groups.front().color->to_hex_str(), c.expected) << c.name;
}

// In user space, red sits at x = 0 and blue at x = 100. A shape over 30..90 is closer to blue from
// the midpoint 50 onward, so blue covers 40 of its 60 units. In the bounding-box case the first
// stop holds from 0 to 0.8 of the box. The href case takes its stops from another gradient and
// runs vertically. In the radial case the outer colour wins over the square. A stop with opacity 0
// gives no thread, so the opaque stop is used.
INSTANTIATE_TEST_SUITE_P(
    TwoStops, GradientColor,
    ::testing::Values(
        // Red at x = 0, blue at x = 100: a shape over 30..90 is mostly blue.
        GradientColorCase{"linear_user_space",
                          "<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='0' y1='0' x2='100' y2='0'>"
                          "<stop offset='0' stop-color='#ff0000'/><stop offset='1' stop-color='#0000ff'/>"
                          "</linearGradient>",
                          "M 30,10 H 90 V 50 H 30 Z", "#0000FF"},
        // Over the shape's own box, the first stop spans 80 %.
        GradientColorCase{"linear_bounding_box",
                          "<linearGradient id='g'><stop offset='0.8' style='stop-color:#f0e6c8'/>"
                          "<stop offset='1' stop-color='#000080'/></linearGradient>",
                          "M 10,10 H 50 V 50 H 10 Z", "#F0E6C8"},
        // Stops reached through href, as Inkscape writes them; the two
        // green stops count together against the yellow one.
        GradientColorCase{"linear_href",
                          "<linearGradient id='s'><stop offset='0' stop-color='#00ff00'/>"
                          "<stop offset='0.3' stop-color='#00ff00'/><stop offset='1' stop-color='#ffff00'/>"
                          "</linearGradient><linearGradient id='g' xlink:href='#s' x1='0' x2='0' y1='0' y2='1'/>",
                          "M 10,10 H 50 V 50 H 10 Z", "#00FF00"},
        // The outer ring of a radial gradient covers most of a disc.
        GradientColorCase{"radial",
                          "<radialGradient id='g'><stop offset='0' stop-color='#ffffff'/>"
                          "<stop offset='1' stop-color='#800000'/></radialGradient>",
                          "M 10,10 H 50 V 50 H 10 Z", "#800000"},
        // A transparent stop gives no thread.
        GradientColorCase{"transparent_stop",
                          "<linearGradient id='g'><stop offset='0' stop-color='#123456'/>"
                          "<stop offset='1' stop-color='#ffffff' stop-opacity='0'/></linearGradient>",
                          "M 10,10 H 50 V 50 H 10 Z", "#123456"}),
    [](const ::testing::TestParamInfo<GradientColorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velunda
