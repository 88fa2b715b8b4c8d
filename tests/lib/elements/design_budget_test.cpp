// The whole-design stitch limit checked from the elements' estimates before
// anything is stitched.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "elements/discovery.hpp"
#include "elements/stitch_budget.hpp"
#include "exceptions.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"

namespace velunda {
namespace {

// `count` dense 141 mm squares (about 800,000 stitches each, under the
// limit of one object) and a long running stitch.
std::unique_ptr<host::Document> dense_design(int count, int size = 141) {
  // The squares are written as raw SVG text so each one gets its own id (f0, f1, …) that an error
  // message can name.
  std::string body;
  for (int i = 0; i < count; ++i) {
    // Six squares per row, 150 units apart, so 141-unit squares never touch. The viewBox maps 1000
    // units onto 1000 mm, one unit per millimetre; for example i = 7 lands at x = 150, y = 150.
    const int x = (i % 6) * 150, y = (i / 6) * 150;
    // A row spacing of 0.1 mm, a maximum stitch length of 0.25 mm and no underlay make each square
    // dense enough to weigh on the whole-design estimate.
    body += "<rect id='f" + std::to_string(i) + "' x='" + std::to_string(x) + "' y='" + std::to_string(y) +
            "' width='" + std::to_string(size) + "' height='" + std::to_string(size) + "' style='fill:#336699' velunda:row_spacing_mm='0.1' "
            "velunda:max_stitch_length_mm='0.25' velunda:fill_underlay='false'/>";
  }
  // One running stitch below every square, so the element list always ends with the stroke `s`
  // after the `count` fills.
  body += "<path id='s' d='M 0,990 H 900' style='fill:none;stroke:#000;stroke-width:0.3'/>";
  // Called before the string is loaded, because the markup uses velunda: attributes.
  register_velunda_namespace();
  return host::Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace' width='1000mm' "
      "height='1000mm' viewBox='0 0 1000 1000'>" +
      body + "</svg>");
}

// Six squares plus the stroke make seven elements. The check must refuse them from the estimates
// alone, before any stitching.
TEST(DesignBudget, EstimatesRefuseATooLargeDesignBeforeStitching) {
  auto document = dense_design(6);
  ElementList elements = nodes_to_elements(iterate_nodes(document->root()));
  ASSERT_EQ(elements.size(), 7u);
  // Every element, the thin stroke included, must report a positive floor. The id is printed when
  // one does not.
  for (const auto& element : elements) EXPECT_GT(minimum_stitches(*element), 0.0) << element->id();
  try {
    check_design_estimate(elements);
    FAIL() << "six dense squares pass three million stitches";
  } catch (const VelundaException& e) {
    const std::string message = e.what();
    // The message must state the limit it enforces.
    EXPECT_NE(message.find("3000000"), std::string::npos) << message;
    // It must also name an object that drives the total, here the first square.
    EXPECT_NE(message.find("f0"), std::string::npos) << message;
  }
}

// Per the test's expectation, four squares and the stroke sum to floors under the limit, so the
// check passes without throwing.
TEST(DesignBudget, EstimatesAreFloorsThatLetADesignUnderTheLimitThrough) {
  auto document = dense_design(4);
  EXPECT_NO_THROW(check_design_estimate(nodes_to_elements(iterate_nodes(document->root()))));
  // The floor never exceeds what the elements really make.
  auto small = dense_design(1, 12);
  ElementList elements = nodes_to_elements(iterate_nodes(small->root()));
  ASSERT_EQ(elements.size(), 2u);
  for (const auto& element : elements) {
    std::size_t made = 0;
    // The element is stitched directly, with null for both pointer arguments, and the stitches of
    // all its groups are counted.
    for (const auto& group : element->to_stitch_groups(nullptr, nullptr)) made += group.stitches.size();
    EXPECT_GT(minimum_stitches(*element), 0.0) << element->id();
    // The estimate is a lower bound, so it may not exceed the count actually produced.
    EXPECT_LE(minimum_stitches(*element), static_cast<double>(made)) << element->id();
  }
}

}  // namespace
}  // namespace velunda
