// The tartan editor's model: rows and code kept in step, linked colours,
// narrow stripes, and bad settings or codes.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/tartan/tartan_editor_model.hpp"

namespace velunda {
namespace {

// A model built without settings starts with a black and a white 5.0 warp stripe and no weft.
// Stored JSON settings replace the palette, rotation and symmetry, and the "|" part of that
// palette gives one weft row. JSON that cannot be parsed falls back to the fresh defaults.
TEST(TartanEditorModel, StartsFromTheEditorDefaultsOrTheShapesSettings) {
  TartanEditorModel fresh;
  EXPECT_EQ(fresh.code(), "(#000000)/5.0 (#FFFFFF)/?5.0");
  ASSERT_EQ(fresh.rows(WARP).size(), 2u);
  EXPECT_TRUE(fresh.rows(WEFT).empty());
  EXPECT_EQ(fresh.settings().output, "embroidery");

  TartanEditorModel stored(std::string(R"({"palette":"(#FF0000)2 | (#0000FF)1","rotate":12,"symmetry":false})"));
  EXPECT_EQ(stored.code(), "...(#FF0000)2.0 | (#0000FF)1.0...");
  EXPECT_FALSE(stored.settings().equal_warp_weft);
  EXPECT_DOUBLE_EQ(stored.settings().rotate, 12.0);
  ASSERT_EQ(stored.rows(WEFT).size(), 1u);

  TartanEditorModel broken(std::string("{not json"));
  EXPECT_EQ(broken.code(), fresh.code());
}

// Each row edit rewrites the code at once. Colour names become hex ("green" gives #008000), and
// the stroke-only render shows as "*".
TEST(TartanEditorModel, EveryRowChangeRewritesTheCode) {
  TartanEditorModel model;
  model.set_width(WARP, 0, 3.2);
  EXPECT_EQ(model.code(), "(#000000)/3.2 (#FFFFFF)/?5.0");
  model.set_render(WARP, 1, STRIPE_STROKE_ONLY);
  model.set_color(WARP, 1, "green");
  EXPECT_EQ(model.code(), "(#000000)/3.2 (#008000)/*5.0");
  model.move_up(WARP, 1);
  EXPECT_EQ(model.code(), "(#008000)/*5.0 (#000000)/3.2");
  model.add_stripe(WARP);
  EXPECT_EQ(model.rows(WARP).size(), 3u);
  model.remove_stripe(WARP, 0);
  EXPECT_EQ(model.code(), "(#000000)/3.2 (#000000)/5.0");
  // Without symmetry, the code is wrapped in "..." and the "/" marks disappear.
  model.set_symmetry(false);
  EXPECT_EQ(model.code(), "...(#000000)3.2 (#000000)5.0...");
  // Out of range edits and non-colours change nothing.
  const std::string before = model.code();
  model.move_up(WARP, 0);
  model.remove_stripe(WEFT, 4);
  model.set_color(WARP, 0, "no such colour");
  // Like the out-of-range index and the unknown colour name, a NaN width is ignored.
  model.set_width(WARP, 0, std::nan(""));
  EXPECT_EQ(model.code(), before);
}

// With linking on, the colour change also reaches every stripe in both columns that had the same
// old colour (#FF0000). With linking off, only the edited stripe changes.
TEST(TartanEditorModel, LinkedColoursChangeTogetherInBothColumns) {
  TartanEditorModel model;
  model.apply_code("(#FF0000)2 (#00FF00)3 (#FF0000)1 | (#FF0000)4");
  model.set_link_colors(true);
  model.set_color(WARP, 0, "#0000FF");
  EXPECT_EQ(model.code(), "(#0000FF)/2.0 (#00FF00)3.0 (#0000FF)1.0 | (#0000FF)/4.0");
  model.set_link_colors(false);
  model.set_color(WARP, 0, "#FFFFFF");
  EXPECT_EQ(model.code(), "(#FFFFFF)/2.0 (#00FF00)3.0 (#0000FF)1.0 | (#0000FF)/4.0");
}

TEST(TartanEditorModel, EqualWarpAndWeftHidesTheWeft) {
  TartanEditorModel model;
  // Turning equal warp and weft off copies the warp rows into the weft. Turning it back on drops
  // the "|" weft part from the code.
  model.set_equal_warp_weft(false);
  EXPECT_EQ(model.rows(WEFT), model.rows(WARP));
  model.set_width(WEFT, 0, 8);
  EXPECT_NE(model.code().find('|'), std::string::npos);
  model.set_equal_warp_weft(true);
  EXPECT_EQ(model.code().find('|'), std::string::npos);
}

TEST(TartanEditorModel, NarrowStripesFollowScaleAndMinimum) {
  TartanEditorModel model;
  model.apply_code("(#FF0000)2 (#00FF00)0.8");
  EXPECT_FALSE(model.is_narrow(WARP, 0));
  EXPECT_TRUE(model.is_narrow(WARP, 1));
  model.set_scale(200);
  EXPECT_FALSE(model.is_narrow(WARP, 1));
  model.set_min_stripe_width(5);
  EXPECT_TRUE(model.is_narrow(WARP, 0));
  model.set_scale(5000);  // clamped
  EXPECT_DOUBLE_EQ(model.settings().scale, 1000.0);
}

TEST(TartanEditorModel, ApplyingCodes) {
  TartanEditorModel model;
  // The threadcounts are multiplied by 0.25: B10 gives 2.5 and W5 gives 1.25.
  model.apply_code("Threadcount:\nB10 W5\nPallet:\nB=0000FFBLUE;W=FFFFFFWHITE;\n", 0.25);
  EXPECT_EQ(model.code(), "(#0000FF)/2.5 (#FFFFFF)/1.25");
  // One of the two letters has no known colour, so its stripe, the second row, is hidden.
  model.apply_code("K4 Q4");
  ASSERT_EQ(model.unknown_colors().size(), 1u);
  EXPECT_EQ(model.rows(WARP)[1].render, STRIPE_HIDDEN);
  model.apply_code("");
  EXPECT_TRUE(model.rows(WARP).empty());
  EXPECT_EQ(model.code(), "");
  // Threadcount-style codes enable the thread unit, and a plain colour code does not.
  EXPECT_TRUE(TartanEditorModel::thread_unit_enabled("K10 W4"));
  EXPECT_TRUE(TartanEditorModel::thread_unit_enabled("Threadcount: (x)"));
  EXPECT_FALSE(TartanEditorModel::thread_unit_enabled("(#FF0000)4"));
}

}  // namespace
}  // namespace velunda
