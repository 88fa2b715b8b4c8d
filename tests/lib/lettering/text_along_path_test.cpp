// Placing a lettering group along a path.
#include <gtest/gtest.h>

#include "lettering/lettering_settings.hpp"
#include "lettering/text_along_path.hpp"
#include "lettering_test_support.hpp"
#include "utils/paths.hpp"

namespace velunda::lettering {
namespace {

using testing::TempDir;

struct PlacedText {
  explicit PlacedText(const std::string& position, const std::string& path_data = "M 0 50 L 200 50") {
    set_user_dir_override(dir.path() / "user");
    const auto font_dir = dir.path() / "user" / "fonts" / "test_font";
    std::filesystem::create_directories(font_dir);
    std::filesystem::copy_file(testing::test_font_dir() / "→.svg", font_dir / "→.svg");
    std::filesystem::copy_file(testing::test_font_dir() / "font.json", font_dir / "font.json");
    document = host::Document::load_string(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"300\" viewBox=\"0 0 300 300\">"
        "<path id=\"line\" d=\"" + path_data + "\" style=\"fill:none;stroke:#000000\"/></svg>");
    register_velunda_namespace();
    group = document->root().add_child("svg:g");
    nlohmann::json settings = default_lettering_settings();
    settings["text"] = "AV";
    settings["font"] = "test_font";
    write_lettering_settings(group, settings);
    host::Element destination = group.add_child("svg:g");
    Font(font_dir).render_text("AV", destination);
    TextAlongPath(group, document->get_element_by_id("line"), position);
    glyphs = testing::marked(group, "glyph");
  }
  // Clears the user directory override, so later tests see the normal user directory again.
  ~PlacedText() { set_user_dir_override({}); }

  // Declared first so the directory exists before the constructor body writes into it and is
  // removed only after the document.
  TempDir dir;
  std::unique_ptr<host::Document> document;
  host::Element group;
  std::vector<host::Element> glyphs;
};

TEST(TextAlongPath, LeftAndRightPositionsOnAStraightPath) {
  PlacedText left("left");
  ASSERT_EQ(left.glyphs.size(), 2u);
  // A sits on the path from its start; V keeps its kerned distance.
  EXPECT_NEAR(left.glyphs[0].bounding_box().left(), 0, 1e-6);
  EXPECT_NEAR(left.glyphs[0].bounding_box().bottom(), 50, 1e-6);
  // V keeps the spacing it had when rendered, starting 8 units after A.
  EXPECT_NEAR(left.glyphs[1].bounding_box().left(), 8, 1e-6);

  PlacedText right("right");
  // With "right", the text ends at the path's end at x=200, which puts A's left edge at 182.
  EXPECT_NEAR(right.glyphs[0].bounding_box().left(), 182, 1e-6);
}

TEST(TextAlongPath, GlyphsTurnWithThePath) {
  // A vertical path downwards: the text runs down, turned by 90 degrees.
  PlacedText down("left", "M 100 0 L 100 200");
  ASSERT_EQ(down.glyphs.size(), 2u);
  const host::BoundingBox a = down.glyphs[0].bounding_box();
  // Running downward turns the glyph a quarter turn, so its width and height swap: A is 20 wide
  // and 10 tall here, starting at the path's top.
  EXPECT_NEAR(a.top(), 0, 1e-6);
  EXPECT_NEAR(a.height(), 10, 1e-6);
  EXPECT_NEAR(a.width(), 20, 1e-6);
}

TEST(TextAlongPath, PointsAlongThePathAreClampedToItsEnds) {
  const std::vector<Point> line = {{0, 0}, {10, 0}, {10, 10}};
  // The polyline is two segments of 10, so its length is 20.
  EXPECT_DOUBLE_EQ(polyline_length(line), 20);
  // A negative distance clamps to the start point.
  EXPECT_DOUBLE_EQ(point_along(line, -5).x, 0);
  // A distance of 15 covers the first segment (10) and then 5 down the second, giving y = 5.
  EXPECT_DOUBLE_EQ(point_along(line, 15).y, 5);
  // A distance past the length clamps to the end point (10, 10).
  EXPECT_DOUBLE_EQ(point_along(line, 99).y, 10);
}

TEST(TextAlongPath, GroupWithoutGlyphsOrFontIsRefused) {
  // The group "g" holds only an empty group, with no glyphs and no lettering settings, so placing
  // it must throw.
  auto document = host::Document::load_string(
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><path id=\"line\" d=\"M 0 0 L 10 0\"/><g id=\"g\"><g/></g></svg>");
  EXPECT_THROW(TextAlongPath(document->get_element_by_id("g"), document->get_element_by_id("line"), "left"),
               VelundaException);
}

}  // namespace
}  // namespace velunda::lettering
