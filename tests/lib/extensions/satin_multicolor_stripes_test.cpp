// The stripes of a multicolour satin: equidistant widths and margins, the
// total width, and the sided settings of the coloured copies.
#include <gtest/gtest.h>

#include "extensions/satin_multicolor_stripes.hpp"
#include "satin_tools_support.hpp"

using namespace velunda;
using namespace satin_tools_test;

namespace {

// Each stripe starts with zero width and margin, and the colours cycle through the three entries,
// so apply_equidistant_widths alone decides the numbers from the monochrome width. The seed "42"
// is the value the copies test later expects to find in velunda:random_seed.
SatinMulticolorSettings settings_with(std::size_t colours, double monochrome) {
  SatinMulticolorSettings settings;
  settings.monochrome_width = monochrome;
  settings.random_seed = "42";
  const char* palette[] = {"#ff0000", "#00ff00", "#0000ff"};
  for (std::size_t i = 0; i < colours; ++i) settings.stripes.push_back({palette[i % 3], 0, 0});
  apply_equidistant_widths(settings);
  return settings;
}

// Each case gives the number of colours, the monochrome width, the width and margin expected for
// every stripe, and the expected total. Two stripes of 40 get a margin of 20 and still total 100.
// Three colours cannot each get 40 within 100, and that case expects equal thirds of 33.33 with no
// margin instead.
TEST(SatinMulticolor, EquidistantWidthsAndMargins) {
  struct Case {
    std::size_t colours;
    double monochrome, width, margin, total;
  } cases[] = {
      {2, 50, 50, 0, 100},
      {2, 40, 40, 20, 100},
      {3, 40, 100.0 / 3, 0, 100},
      {1, 100, 100, 0, 100},
  };
  for (const auto& c : cases) {
    auto settings = settings_with(c.colours, c.monochrome);
    for (const auto& stripe : settings.stripes) {
      // The streamed values name the failing case, since the loop itself gives no other clue to
      // which row broke.
      EXPECT_NEAR(stripe.width, c.width, 1e-9) << c.colours << " " << c.monochrome;
      EXPECT_NEAR(stripe.margin, c.margin, 1e-9);
    }
    // The total is checked more loosely (0.01) than each stripe (1e-9), because the thirds case
    // sums rounded thirds.
    EXPECT_NEAR(total_width(settings), c.total, 0.01);
  }
}

// The satin has rails at y=0 and y=16, running from x=0 to x=60, and one rung at x=10 that reaches
// 4 px past each rail so it crosses both.
TEST(SatinMulticolor, CopiesKeepTheirBandOfTheColumn) {
  // The velunda namespace is registered before the string is parsed, as run_command in the support
  // header also does before it loads a result.
  register_velunda_namespace();
  auto document = host::Document::load_string(
      HEAD +
      "<path id='s' d='M 0,0 L 60,0 M 0,16 L 60,16 M 10,-4 L 10,20' style='stroke:#123456;fill:none' "
      "velunda:satin_column='true' velunda:contour_underlay='true'/></svg>");
  SatinColumn satin(document->get_element_by_id("s"));
  // There are two equidistant stripes of 50 with no margin, so each copy has to cover one half of
  // the column.
  auto copies = make_multicolor_copies(satin, settings_with(2, 50));
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0]->style().get("stroke"), std::optional<std::string>("#ff0000"));
  EXPECT_EQ(copies[1]->style().get("stroke"), std::optional<std::string>("#00ff00"));
  // Both copies carry the same "-50 0". The second has its rails swapped, so the same setting
  // takes the opposite half away.
  EXPECT_EQ(copies[0]->get("velunda:pull_compensation_percent"), std::optional<std::string>("-50 0"));
  EXPECT_EQ(copies[1]->get("velunda:pull_compensation_percent"), std::optional<std::string>("-50 0"));
  EXPECT_EQ(copies[0]->get("velunda:swap_satin_rails"), std::optional<std::string>("False"));
  EXPECT_EQ(copies[1]->get("velunda:swap_satin_rails"), std::optional<std::string>("True"));
  EXPECT_EQ(copies[0]->get("velunda:running_stitch_position"), std::optional<std::string>("75"));
  EXPECT_EQ(copies[1]->get("velunda:running_stitch_position"), std::optional<std::string>("75"));
  EXPECT_EQ(copies[0]->get("velunda:random_seed"), std::optional<std::string>("42"));
  // Only the first copy keeps the underlay.
  EXPECT_EQ(copies[0]->get("velunda:contour_underlay"), std::optional<std::string>("true"));
  // Only the first copy keeps the underlay; on the others it is turned off with the string
  // "False", not by removing the attribute.
  EXPECT_EQ(copies[1]->get("velunda:contour_underlay"), std::optional<std::string>("False"));

  // With a margin the stripes reach into it from both sides.
  auto margins = make_multicolor_copies(satin, settings_with(2, 40));
  // With 40-wide stripes and a margin of 20, the first copy widens by 20 on one side and the
  // second narrows by 20 on its side. The compensation becomes -60, where the no-margin case above
  // had -50.
  EXPECT_EQ(margins[0]->get("velunda:random_width_increase_percent"), std::optional<std::string>("20 0"));
  EXPECT_EQ(margins[1]->get("velunda:random_width_decrease_percent"), std::optional<std::string>("-20 0"));
  EXPECT_EQ(margins[1]->get("velunda:pull_compensation_percent"), std::optional<std::string>("-60 0"));
  // Every copy stitches.
  for (auto& copy : margins) {
    // Each copy is moved into a SatinColumn, so the entries of margins are left moved-from and are
    // not read again after this loop.
    SatinColumn stripe(std::move(copy));
    EXPECT_TRUE(stripe.validation_errors().empty());
  }
}

}  // namespace
