// Path data forms that draw nothing in places (a lone moveto before a
// relative one, two movetos in a row, a trailing moveto): every element type
// sews what the path draws and nothing at the points of the empty subpaths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "elements/discovery.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

struct Extent {
  double min_x = 1e300, min_y = 1e300, max_x = -1e300, max_y = -1e300;
  std::size_t stitches = 0;
};

// The needle points of every element made from the node, in mm.
Extent stitch_extent(host::Document& document, const std::string& id) {
  Extent e;
  for (auto& element : node_to_elements(document.get_element_by_id(id))) {
    for (const StitchGroup& group : element->to_stitch_groups(nullptr, nullptr)) {
      for (const Stitch& s : group.stitches) {
        const Point p = s.position() / PIXELS_PER_MM;
        e.min_x = std::min(e.min_x, p.x), e.max_x = std::max(e.max_x, p.x);
        e.min_y = std::min(e.min_y, p.y), e.max_y = std::max(e.max_y, p.y);
        ++e.stitches;
      }
    }
  }
  return e;
}

std::unique_ptr<host::Document> load(const std::string& body) {
  register_velunda_namespace();
  return host::Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace' "
      "width='120mm' height='100mm' viewBox='0 0 120 100'>" +
      body + "</svg>");
}

struct FormCase {
  const char* name;
  const char* element;  // the whole element, id "e"
  Extent expected;      // in mm; stitches unused
  double tolerance = 1.0;  // lock stitches, pull compensation, ripple insets
};

class PathForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(PathForms, SewsWhatThePathDraws) {
  const FormCase& c = GetParam();
  auto document = load(c.element);
  const Extent e = stitch_extent(*document, "e");
  ASSERT_GT(e.stitches, 10u) << c.name;
  const double tolerance = c.tolerance;
  EXPECT_NEAR(e.min_x, c.expected.min_x, tolerance) << c.name;
  EXPECT_NEAR(e.max_x, c.expected.max_x, tolerance) << c.name;
  EXPECT_NEAR(e.min_y, c.expected.min_y, tolerance) << c.name;
  EXPECT_NEAR(e.max_y, c.expected.max_y, tolerance) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    MovetoForms, PathForms,
    ::testing::Values(
        FormCase{"running_circle",
                 "<path id='e' d='M 30,30 m -20,0 a 20,20 0 1 0 40,0 a 20,20 0 1 0 -40,0 Z' "
                 "style='fill:none;stroke:#c0392b;stroke-width:0.3'/>",
                 {10, 10, 50, 50}},
        FormCase{"ripple_circle",
                 "<path id='e' velunda:stroke_method='ripple_stitch' velunda:line_count='8' "
                 "d='M 30,30 m -20,0 a 20,20 0 1 0 40,0 a 20,20 0 1 0 -40,0 Z' "
                 "style='fill:none;stroke:#2980b9;stroke-width:0.3'/>",
                 {10, 10, 50, 50},
                 2.5},
        FormCase{"double_move",
                 "<path id='e' d='M 30,80 M 10,80 L 50,80' style='fill:none;stroke:#000;stroke-width:0.3'/>",
                 {10, 80, 50, 80}},
        FormCase{"trailing_move",
                 "<path id='e' d='M 70,80 L 110,80 M 90,95' style='fill:none;stroke:#000;stroke-width:0.3'/>",
                 {70, 80, 110, 80}},
        FormCase{"filled_circle",
                 "<path id='e' d='M 30,30 m -20,0 a 20,20 0 1 0 40,0 a 20,20 0 1 0 -40,0 Z M 90,90' "
                 "style='fill:#c0392b'/>",
                 {10, 10, 50, 50}},
        FormCase{"satin_with_lone_moves",
                 "<path id='e' velunda:satin_column='true' "
                 "d='M 0,0 M 10,20 L 50,20 M 5,5 M 10,30 L 50,30 M 100,100' "
                 "style='fill:none;stroke:#000;stroke-width:0.3'/>",
                 {10, 20, 50, 30}}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

TEST(PathForms, SharedFixtureCirclesAreWhole) {
  register_velunda_namespace();
  auto document = host::Document::load_file(std::filesystem::path(VELUNDA_SHARED_DIR) / "fixtures" / "quality" /
                                            "mm_move.svg");
  const Extent mm = stitch_extent(*document, "circ_mm"), plain = stitch_extent(*document, "circ_plain");
  EXPECT_NEAR(mm.max_x - mm.min_x, 40, 1);
  EXPECT_NEAR(plain.max_x - plain.min_x, 30, 1);
  // The 40 mm circle takes about 4/3 of the thread of the 30 mm one.
  EXPECT_GT(mm.stitches, plain.stitches);
}

}  // namespace
}  // namespace velunda
