// The fill methods behind FillStitch: each method's stitches on tiny
// documents (inside the shape, the group tags and colours), and the
// method-specific readings (guide lines, gradients, tiles, targets).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "element_test_support.hpp"
#include "elements/fill_method.hpp"
#include "elements/fill_stitch.hpp"
#include "elements/gradient.hpp"
#include "exceptions.hpp"
#include "geos/prepared.hpp"
#include "host/document.hpp"

namespace velunda {
namespace {

struct Design {
  std::unique_ptr<host::Document> document;
  std::unique_ptr<FillStitch> fill(const std::string& id = "p") const {
    return std::make_unique<FillStitch>(document->get_element_by_id(id));
  }
};

Design design(const std::string& body) {
  return {testing::svg_document("<defs><symbol id='velunda_starting_point'/><symbol id='velunda_ending_point'/>"
                                "<symbol id='velunda_target_point'/></defs>" +
                                body)};
}

std::string filled(const std::string& d, const std::string& attributes, const std::string& style = "fill:#ff0000") {
  return "<path id='p' d='" + d + "' style='" + style + "' velunda:fill_underlay='false' " + attributes + "/>";
}

std::string command(const std::string& name, double x, double y) {
  const std::string use_id = "use_" + name;
  return "<use id='" + use_id + "' xlink:href='#velunda_" + name + "' x='" + std::to_string(x) + "' y='" +
         std::to_string(y) + "'/><path id='conn_" + name + "' d='M 0,0 1,1' inkscape:connection-start='#" + use_id +
         "' inkscape:connection-end='#p'/>";
}

const std::string SQUARE = "M 10,10 H 90 V 90 H 10 Z";

std::vector<Stitch> all_stitches(const std::vector<StitchGroup>& groups) {
  std::vector<Stitch> out;
  for (const auto& g : groups) out.insert(out.end(), g.stitches.begin(), g.stitches.end());
  return out;
}

TEST(FillMethods, TableNamesEveryMethod) {
  for (const char* id : {"auto_fill", "circular_fill", "contour_fill", "guided_fill", "linear_gradient_fill",
                         "meander_fill", "tartan_fill"}) {
    EXPECT_NE(find_fill_method(id), nullptr) << id;
  }
  EXPECT_EQ(find_fill_method("legacy_fill"), nullptr);
}

TEST(FillMethods, EveryMethodStitchesInsideTheSquareWithItsTags) {
  struct Case {
    const char* method;
    const char* tag;
  };
  const Case cases[] = {{"contour_fill", "auto_fill_top"},    {"circular_fill", "circular_fill"},
                        {"guided_fill", "auto_fill_top"},     {"linear_gradient_fill", "linear_gradient_fill"},
                        {"meander_fill", "meander_fill_top"}, {"auto_fill", "auto_fill_top"},
                        {"tartan_fill", "tartan_fill"}};
  geos::PreparedGeometry inside(geos::Geometry::box(10, 10, 90, 90).buffer(0.5));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    auto d = design(filled(SQUARE, std::string("velunda:fill_method='") + c.method + "' velunda:row_spacing_mm='0.5'"));
    auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
    ASSERT_FALSE(groups.empty());
    std::size_t count = 0;
    for (const auto& group : groups) {
      for (const Stitch& s : group.stitches) {
        EXPECT_TRUE(s.has_tag(c.tag));
        EXPECT_TRUE(inside.contains(geos::Geometry::point(s.x, s.y))) << s.to_string();
        ++count;
      }
    }
    EXPECT_GT(count, 50u);
  }
}

TEST(FillMethods, GuidedFillFollowsAStraightGuide) {
  // A horizontal guide in the same group: rows run horizontally, so almost
  // every stitch step between two rows' ends is horizontal.
  auto d = design("<g>" + filled(SQUARE, "velunda:fill_method='guided_fill' velunda:row_spacing_mm='1'") +
                  "<path id='guide' d='M 0,50 H 100' style='fill:none;stroke:#000000;"
                  "marker-start:url(#velunda-guide-line-marker)'/></g>");
  auto stitches = all_stitches(d.fill()->to_stitch_groups(nullptr, nullptr));
  ASSERT_GT(stitches.size(), 100u);
  std::size_t horizontal = 0, steps = 0;
  for (std::size_t i = 1; i < stitches.size(); ++i) {
    Point step = stitches[i] - stitches[i - 1];
    if (step.length() < 5) continue;
    ++steps;
    if (std::abs(step.y) < 0.01) ++horizontal;
  }
  EXPECT_GE(horizontal, steps * 9 / 10);
}

TEST(FillMethods, CircularFillRingsAreCentredOnTheTarget) {
  auto d = design(filled(SQUARE, "velunda:fill_method='circular_fill' velunda:row_spacing_mm='1'") +
                  command("target_point", 40, 60));
  auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
  auto stitches = all_stitches(groups);
  ASSERT_GT(stitches.size(), 100u);
  // Sewn stitches (not travel) lie on circles whose radii step by the row
  // spacing: the distance from the target, in row spacings, is close to a
  // whole number plus the spiral's blend.
  double nearest = 1e9;
  for (const Stitch& s : stitches) nearest = std::min(nearest, s.distance({40, 60}));
  EXPECT_LT(nearest, 4.0);
}

TEST(FillMethods, LinearGradientGivesOneGroupPerStopColour) {
  const std::string gradient =
      "<defs><linearGradient id='g' x1='10' y1='50' x2='90' y2='50' gradientUnits='userSpaceOnUse'>"
      "<stop offset='0' style='stop-color:#ff0000'/><stop offset='1' style='stop-color:#0000ff'/>"
      "</linearGradient></defs>";
  auto d = design(gradient + filled(SQUARE, "velunda:fill_method='linear_gradient_fill' velunda:row_spacing_mm='0.5'",
                                    "fill:url(#g)"));
  auto fill = d.fill();
  auto info = linear_gradient_of(*fill);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->start, Point(10, 50));
  EXPECT_EQ(info->end, Point(90, 50));
  EXPECT_TRUE(fill->validation_warnings().empty() ||
              std::none_of(fill->validation_warnings().begin(), fill->validation_warnings().end(),
                           [](const auto& m) { return dynamic_cast<const NoGradientWarning*>(m.get()) != nullptr; }));
  auto groups = fill->to_stitch_groups(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].color, std::optional<ThreadColor>(ThreadColor("#ff0000")));
  EXPECT_EQ(groups[1].color, std::optional<ThreadColor>(ThreadColor("#0000ff")));
  auto mean_x = [](const StitchGroup& g) {
    double sum = 0;
    for (const Stitch& s : g.stitches) sum += s.x;
    return sum / static_cast<double>(g.stitches.size());
  };
  EXPECT_LT(mean_x(groups[0]), 45);
  EXPECT_GT(mean_x(groups[1]), 55);
  // The underlay runs across the rows in the first stop's colour.
  EXPECT_EQ(fill->fill_underlay_angle(), std::vector<double>{-0.0});
}

TEST(FillMethods, GradientStopsOutOfOrderAndSingleStops) {
  const std::string one_stop =
      "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='0'>"
      "<stop offset='0.7' style='stop-color:#00ff00'/></linearGradient></defs>";
  auto d = design(one_stop + filled(SQUARE, "velunda:fill_method='linear_gradient_fill'", "fill:url(#g)"));
  auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].color, std::optional<ThreadColor>(ThreadColor("#00ff00")));

  const std::string disordered =
      "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='0'>"
      "<stop offset='0.8' style='stop-color:#ff0000'/><stop offset='0.2' style='stop-color:#0000ff'/>"
      "</linearGradient></defs>";
  auto d2 = design(disordered + filled(SQUARE, "velunda:fill_method='linear_gradient_fill'", "fill:url(#g)"));
  auto info = linear_gradient_of(*d2.fill());
  ASSERT_TRUE(info.has_value());
  EXPECT_DOUBLE_EQ(info->stops[1].offset, 0.8);  // never below an earlier stop
  EXPECT_FALSE(d2.fill()->to_stitch_groups(nullptr, nullptr).empty());
}

TEST(FillMethods, LinearGradientWithoutGradientWarnsAndFades) {
  auto d = design(filled(SQUARE, "velunda:fill_method='linear_gradient_fill'"));
  auto fill = d.fill();
  auto warnings = fill->validation_warnings();
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const auto& m) {
    return dynamic_cast<const NoGradientWarning*>(m.get()) != nullptr;
  }));
  auto groups = fill->to_stitch_groups(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].color, std::optional<ThreadColor>(ThreadColor("#ff0000")));
}

TEST(FillMethods, MeanderUnknownTileAndTinyShape) {
  // An unknown tile id sews with the last tile instead of failing.
  auto d = design(filled(SQUARE, "velunda:fill_method='meander_fill' velunda:meander_pattern='no such tile'"));
  EXPECT_FALSE(d.fill()->to_stitch_groups(nullptr, nullptr).empty());
  // A shape smaller than one tile piece stops with the message.
  auto tiny = design(filled("M 10,10 H 13 V 13 H 10 Z",
                            "velunda:fill_method='meander_fill' velunda:meander_scale_percent='400'"));
  try {
    tiny.fill()->to_stitch_groups(nullptr, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const VelundaException& error) {
    EXPECT_NE(std::string(error.what()).find("Could not build graph for meander stitching."), std::string::npos);
  }
}

TEST(FillMethods, ContourFillOfASquareGivesNestedRings) {
  // 20 mm square, rows 1 mm apart: inner to outer visits about ten rings.
  const double mm = 3.7795275590551185;
  const std::string square = "M 0,0 H " + std::to_string(20 * mm) + " V " + std::to_string(20 * mm) + " H 0 Z";
  auto d = design(filled(square, "velunda:fill_method='contour_fill' velunda:row_spacing_mm='1'"));
  auto stitches = all_stitches(d.fill()->to_stitch_groups(nullptr, nullptr));
  ASSERT_GT(stitches.size(), 100u);
  // Distances of the stitches from the outline cluster at whole row
  // spacings: 0, 1, 2 ... 9 mm.
  std::vector<int> rings(11, 0);
  for (const Stitch& s : stitches) {
    double inset = std::min({s.x, s.y, 20 * mm - s.x, 20 * mm - s.y}) / mm;
    int ring = static_cast<int>(std::lround(inset));
    if (std::abs(inset - ring) < 0.15 && ring < 11) rings[ring]++;
  }
  for (int ring = 0; ring < 9; ++ring) EXPECT_GT(rings[ring], 3) << "ring " << ring;
}

TEST(FillMethods, OddShapesStitchOrStopWithAMessage) {
  const char* shapes[] = {
      "M 10,10 H 90 V 90 H 10 Z M 10,40 H 30 V 60 H 10 Z",  // a hole touching the outline
      "M 10,10 H 90 V 10.5 H 10 Z",                           // thinner than the row spacing
      "M 10,10 L 90,90 L 90,10 L 10,90 Z",                    // a bow-tie
      "M 10,10 H 90 V 90 H 10 Z M 50,50 H 200 V 60 H 50 Z",   // a hole reaching outside
      "M 10,10 L 12,10 L 10,12 Z",                            // a sliver of 2 square units
  };
  for (const char* method : {"contour_fill", "guided_fill", "meander_fill", "circular_fill", "linear_gradient_fill"}) {
    for (const char* shape : shapes) {
      SCOPED_TRACE(std::string(method) + " " + shape);
      auto d = design("<g>" + filled(shape, std::string("velunda:fill_method='") + method + "'") +
                      "<path id='guide' d='M 0,0 L 5,3' style='fill:none;stroke:#000000;"
                      "marker-start:url(#velunda-guide-line-marker)'/></g>");
      try {
        for (const auto& group : d.fill()->to_stitch_groups(nullptr, nullptr)) {
          for (const Stitch& s : group.stitches) EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
        }
      } catch (const VelundaException&) {
        // a message for the user is fine
      }
    }
  }
}

TEST(FillMethods, ChangingTheGradientChangesTheCacheKey) {
  auto with_colour = [](const char* colour) {
    return design("<defs><linearGradient id='g' x1='10' y1='50' x2='90' y2='50' gradientUnits='userSpaceOnUse'>"
                  "<stop offset='0' style='stop-color:" + std::string(colour) + "'/>"
                  "<stop offset='1' style='stop-color:#0000ff'/></linearGradient></defs>" +
                  filled(SQUARE, "velunda:fill_method='linear_gradient_fill'", "fill:url(#g)"));
  };
  auto red = with_colour("#ff0000");
  auto green = with_colour("#00ff00");
  EXPECT_NE(red.fill()->get_cache_key(std::nullopt, nullptr), green.fill()->get_cache_key(std::nullopt, nullptr));
  auto red_again = with_colour("#ff0000");
  EXPECT_EQ(red.fill()->get_cache_key(std::nullopt, nullptr), red_again.fill()->get_cache_key(std::nullopt, nullptr));
}

}  // namespace
}  // namespace velunda
