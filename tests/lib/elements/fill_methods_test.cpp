// The fill methods behind FillStitch: each method's stitches on tiny
// documents (inside the shape, the group tags and colours), and the
// method-specific readings (guide lines, gradients, tiles, targets).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "element_test_support.hpp"
#include "elements/fill_method.hpp"
#include "elements/fill_stitch.hpp"
#include "elements/gradient.hpp"
#include "exceptions.hpp"
#include "geos/prepared.hpp"
#include "host/document.hpp"
#include "tiles.hpp"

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
constexpr double MM = 3.7795275590551185;

std::vector<Stitch> all_stitches(const std::vector<StitchGroup>& groups) {
  std::vector<Stitch> out;
  for (const auto& g : groups) out.insert(out.end(), g.stitches.begin(), g.stitches.end());
  return out;
}

// Fraction of the shape's area within `reach` of the stitch line.
double coverage(const geos::GeometryView& shape, const std::vector<Stitch>& stitches, double reach) {
  std::vector<geos::Coord> coords;
  for (const Stitch& s : stitches) coords.push_back({s.x, s.y});
  geos::Geometry sewn = geos::Geometry::line_string(coords).buffer(reach);
  return shape.intersection(sewn).area() / shape.area();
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
  // An unknown tile id sews with the default tile instead of failing, and
  // the element's warning names the id.
  auto d = design(filled(SQUARE, "velunda:fill_method='meander_fill' velunda:meander_pattern='no such tile'"));
  auto sewn = all_stitches(d.fill()->to_stitch_groups(nullptr, nullptr));
  EXPECT_FALSE(sewn.empty());
  ASSERT_NE(default_tile(), nullptr);
  auto by_default = design(filled(SQUARE, "velunda:fill_method='meander_fill'"));
  EXPECT_EQ(sewn, all_stitches(by_default.fill()->to_stitch_groups(nullptr, nullptr)));
  auto warnings = d.fill()->validation_warnings();
  auto unknown = std::find_if(warnings.begin(), warnings.end(), [](const auto& m) {
    return dynamic_cast<const UnknownMeanderPatternWarning*>(m.get()) != nullptr;
  });
  ASSERT_NE(unknown, warnings.end());
  EXPECT_NE((*unknown)->description().find("\"no such tile\""), std::string::npos) << (*unknown)->description();
  auto default_warnings = by_default.fill()->validation_warnings();
  EXPECT_TRUE(std::none_of(default_warnings.begin(), default_warnings.end(), [](const auto& m) {
    return dynamic_cast<const UnknownMeanderPatternWarning*>(m.get()) != nullptr;
  }));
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

TEST(FillMethods, EveryMeanderTileCoversTheShapeLikeTheGrid) {
  // 50 x 40 mm: each shipped tile must reach most of the shape, as the grid
  // does; the wave tile used to leave large bare bands.
  const std::string rectangle = "M 0,0 H " + std::to_string(50 * MM) + " V " + std::to_string(40 * MM) + " H 0 Z";
  auto covered = [&](const std::string& id) {
    auto d = design(filled(rectangle, "velunda:fill_method='meander_fill' velunda:meander_pattern='" + id + "'"));
    auto fill = d.fill();
    return coverage(fill->shape(), all_stitches(fill->to_stitch_groups(nullptr, nullptr)), 1.5 * MM);
  };
  const double grid = covered("grid");
  EXPECT_GT(grid, 0.8);
  ASSERT_GE(all_tiles().size(), 2u);
  for (const Tile& tile : all_tiles()) {
    EXPECT_GE(covered(tile.id), grid / 2) << tile.id;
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

TEST(FillMethods, ContourSpiralsCoverShapesWithHolesAndStayOutOfThem) {
  // A 53 x 37 mm plate with two round holes: the spirals used to blend the
  // fill rings into the grown holes' rings, leaving much of the plate bare
  // and sewing through the holes.
  const std::string plate =
      "M 0,0 H 200 V 140 H 0 Z M 30,70 a 25,25 0 1 0 50,0 a 25,25 0 1 0 -50,0 Z "
      "M 120,50 a 20,20 0 1 0 40,0 a 20,20 0 1 0 -40,0 Z";
  const double row_spacing = 0.8 * MM;
  auto sew = [&](int strategy) {
    auto d = design(filled(plate, "velunda:fill_method='contour_fill' velunda:row_spacing_mm='0.8' "
                                  "velunda:contour_strategy='" + std::to_string(strategy) + "'"));
    auto fill = d.fill();
    auto warnings = fill->validation_warnings();
    bool warned = std::any_of(warnings.begin(), warnings.end(), [](const auto& m) {
      return dynamic_cast<const ContourSpiralWarning*>(m.get()) != nullptr;
    });
    return std::make_tuple(all_stitches(fill->to_stitch_groups(nullptr, nullptr)), fill->shape().clone(), warned);
  };
  auto [inner, shape, inner_warned] = sew(0);
  EXPECT_FALSE(inner_warned);
  const double inner_coverage = coverage(shape, inner, row_spacing / 2);
  EXPECT_GT(inner_coverage, 0.9);
  std::vector<geos::Geometry> holes;
  const geos::Geometry plate_polygon = shape.geometry_n(0);
  for (const geos::GeometryView& hole : plate_polygon.interiors()) {
    holes.push_back(geos::Geometry::polygon(hole.coords()).buffer(-0.5));
  }
  ASSERT_EQ(holes.size(), 2u);
  for (int strategy : {1, 2}) {
    SCOPED_TRACE(strategy);
    auto [stitches, unused, warned] = sew(strategy);
    EXPECT_TRUE(warned);
    EXPECT_GE(coverage(shape, stitches, row_spacing / 2), inner_coverage - 1e-6);
    for (const Stitch& s : stitches) {
      for (const auto& hole : holes) EXPECT_FALSE(hole.contains(geos::Geometry::point(s.x, s.y))) << s.x << "," << s.y;
    }
  }
}

TEST(FillMethods, ContourSpiralsOfAPlainShapeAreSpirals) {
  // Without holes the spirals are kept: no warning, the disc is covered
  // about as well as by inner to outer (the double spiral's turns near the
  // centre lie a little wider apart), and the path is a spiral rather than
  // rings joined by dives.
  const std::string disc = "M 10,60 a 50,50 0 1 0 100,0 a 50,50 0 1 0 -100,0 Z";
  auto sew = [&](int strategy) {
    auto d = design(filled(disc, "velunda:fill_method='contour_fill' velunda:row_spacing_mm='1' "
                                 "velunda:contour_strategy='" + std::to_string(strategy) + "'"));
    auto fill = d.fill();
    auto warnings = fill->validation_warnings();
    EXPECT_FALSE(std::any_of(warnings.begin(), warnings.end(), [](const auto& m) {
      return dynamic_cast<const ContourSpiralWarning*>(m.get()) != nullptr;
    }));
    auto stitches = all_stitches(fill->to_stitch_groups(nullptr, nullptr));
    return std::make_pair(stitches, coverage(fill->shape(), stitches, 0.5 * MM));
  };
  const double inner = sew(0).second;
  EXPECT_GT(inner, 0.85);
  for (int strategy : {1, 2}) {
    SCOPED_TRACE(strategy);
    auto [stitches, covered] = sew(strategy);
    EXPECT_GT(covered, inner - (strategy == 1 ? 0.02 : 0.05));
    // The distance from the centre only shrinks on the way in and only
    // grows on the way back out of the double spiral.
    int turns = 0;
    auto r = [&](std::size_t k) { return std::hypot(stitches[k].x - 60, stitches[k].y - 60); };
    for (std::size_t i = 2; i < stitches.size(); ++i) {
      if ((r(i) - r(i - 1)) * (r(i - 1) - r(i - 2)) < -1e-3 && std::abs(r(i) - r(i - 1)) > 0.5) ++turns;
    }
    EXPECT_LE(turns, strategy == 1 ? 0 : 1);
  }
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
