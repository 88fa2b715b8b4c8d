// lettering_along_path: a lettering group placed along a selected path, and
// the refusals that leave the document as it was.
#include "extensions/lettering_along_path.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "export_test_support.hpp"
#include "host/document.hpp"
#include "lettering/letter_groups.hpp"

namespace velunda {
namespace {

using testing::run_in_process;

// Every case reads this one fixture document, built from the compile-time test directory. along()
// passes it as the last argument, after all options.
const std::string FIXTURE = std::string(VELUNDA_TEST_DIR) + "/fixtures/lettering_along_path.svg";

// Builds the command line the editor would send: the text position first, then one --id per
// selected element in the order given, then the document path. It runs a fresh LetteringAlongPath
// in the same process. For example, along({"lettering", "circle"}) runs with "--text-position=left
// --id=lettering --id=circle" and the fixture path.
testing::RunResult along(const std::vector<std::string>& ids, const std::string& position = "left") {
  std::vector<std::string> args = {"--text-position=" + position};
  for (const std::string& id : ids) args.push_back("--id=" + id);
  args.push_back(FIXTURE);
  LetteringAlongPath command;
  return run_in_process(command, args);
}

// The glyphs' left edges in document coordinates, in order.
std::vector<host::BoundingBox> glyph_boxes(host::Document& document) {
  // Boxes of the descendants marked "glyph" under the element with id "lettering", in the order
  // marked_descendants returns them. The tests compare neighbours in this list, so that order is
  // the reading order they rely on.
  std::vector<host::BoundingBox> boxes;
  for (host::Element glyph :
       lettering::marked_descendants(document.get_element_by_id("lettering"), "glyph")) {
    boxes.push_back(glyph.bounding_box());
  }
  return boxes;
}

TEST(LetteringAlongPath, GlyphsFollowTheSelectedPath) {
  // Selecting a glyph inside the group counts as selecting the group.
  const auto result = along({"glyph_h_path", "long"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.err.empty()) << result.err;
  auto document = host::Document::load_string(result.out);
  const std::vector<host::BoundingBox> boxes = glyph_boxes(*document);
  ASSERT_EQ(boxes.size(), 5u);  // rendered anew from the saved text
  // With the default "left" position, the first glyph starts where path "long" starts (M 10 150).
  // The tolerance is 1 user unit.
  EXPECT_NEAR(boxes.front().left(), 10, 1.0);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_NEAR(boxes[i].bottom(), 150, 1.0) << i;  // standing on the path
    if (i > 0) {
      // Each glyph's left edge lies further right than the previous one, so the text runs forward
      // along the path and is not stacked or reversed.
      EXPECT_GT(boxes[i].left(), boxes[i - 1].left());
    }
  }
  // The path itself is untouched.
  EXPECT_EQ(document->get_element_by_id("long").get("d", ""), "M 10 150 L 190 150");
}

TEST(LetteringAlongPath, ClosedPathCarriesTheTextAroundIt) {
  const auto result = along({"lettering", "circle"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto document = host::Document::load_string(result.out);
  const std::vector<host::BoundingBox> boxes = glyph_boxes(*document);
  ASSERT_EQ(boxes.size(), 5u);
  // Every glyph sits near the circle (centre 110,100, radius 40).
  for (const host::BoundingBox& box : boxes) {
    // The box centre's distance from the circle centre. The band from 25 to 60 around radius 40
    // leaves room for the glyphs' own size, because a glyph standing on the path has its centre
    // off the path.
    const double cx = (box.left() + box.right()) / 2, cy = (box.top() + box.bottom()) / 2;
    const double r = std::hypot(cx - 110, cy - 100);
    EXPECT_GT(r, 25);
    EXPECT_LT(r, 60);
  }
}

TEST(LetteringAlongPath, EveryGlyphTurnsWithThePathEvenWithoutWidth) {
  // "Hello": each l is a single vertical line, as wide as nothing.
  const auto result = along({"lettering", "down"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto document = host::Document::load_string(result.out);
  const auto glyphs = lettering::marked_descendants(document->get_element_by_id("lettering"), "glyph");
  ASSERT_EQ(glyphs.size(), 5u);
  for (host::Element glyph : glyphs) {
    const host::Transform t = glyph.composed_transform();
    // atan2(b, a) of the composed matrix is its rotation in degrees. Every glyph of "Hello", the
    // zero-width l's included, must get the same 90° turn from the "down" path, to within 1e-6.
    EXPECT_NEAR(std::atan2(t.b, t.a) * 180 / M_PI, 90, 1e-6) << glyph.label();
  }
}

TEST(LetteringAlongPath, PathShorterThanTheTextIsPlacedWithAWarning) {
  const auto result = along({"lettering", "short"});
  ASSERT_EQ(result.status, 0) << result.err;
  // A path that is too short still gives a document with status 0. The warning goes only to the
  // error text.
  EXPECT_FALSE(result.out.empty());
  EXPECT_NE(result.err.find("The text is longer than the path"), std::string::npos) << result.err;
}

TEST(LetteringAlongPath, RefusalsLeaveTheDocumentUnchanged) {
  struct Case {
    std::vector<std::string> ids;
    std::string message;
  };
  // The wrong selections are one path alone, the group alone and nothing at all; all three give
  // the same message. The other cases are a group without glyphs, an unknown font and a
  // zero-length path. Messages are matched as substrings, so the last one may carry more text
  // after it.
  const Case cases[] = {
      {{"long"}, "Please select one path and one Velunda lettering group."},
      {{"lettering"}, "Please select one path and one Velunda lettering group."},
      {{}, "Please select one path and one Velunda lettering group."},
      {{"handmade", "long"}, "The text doesn't contain any glyphs."},
      {{"unknown_font", "long"}, "Couldn't identify the font specified in the lettering group."},
      {{"lettering", "dot"}, "The selected path has no length"},
  };
  for (const Case& c : cases) {
    const auto result = along(c.ids);
    // A refusal writes no output at all, so the caller keeps the document as it was.
    EXPECT_TRUE(result.out.empty()) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.message << ": " << result.err;
  }
}

}  // namespace
}  // namespace velunda
