// ThreadColor: construction from colour values, equality, printing and the
// lightness variants.
#include "threads/thread_color.hpp"

#include <gtest/gtest.h>

#include <array>
#include <unordered_set>

namespace velunda {
namespace {

// Colour text and the RGB it must parse to, as doubles in the range 0 to 255.
struct TextCase {
  const char* text;
  std::array<double, 3> rgb;
};

class ThreadColorFromText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ThreadColorFromText, GivesRgb) {
  const TextCase& c = GetParam();
  EXPECT_EQ(ThreadColor(c.text).rgb, c.rgb) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    ColourValues, ThreadColorFromText,
    ::testing::Values(TextCase{"#ff8000", {255, 128, 0}}, TextCase{"#F80", {255, 136, 0}},
                      TextCase{"rgb(255,128,0)", {255, 128, 0}}, TextCase{"rgb(100%, 0%, 0%)", {255, 0, 0}},
                      TextCase{"hsl(120, 100%, 50%)", {0, 255, 0}}, TextCase{"navy", {0, 0, 128}},
                      TextCase{"#00ff00 icc-color(cmyk, 1, 0, 1, 0)", {0, 255, 0}},
                      // absent values: black
                      TextCase{"url(#gradient1)", {0, 0, 0}}, TextCase{"currentColor", {0, 0, 0}},
                      TextCase{"context-stroke", {0, 0, 0}}, TextCase{"none", {0, 0, 0}}));

TEST(ThreadColor, TextThatIsNotAColourFails) {
  // These fail in different ways: empty text, an unknown name, five hex digits, an rgb() with two
  // components, and bare numbers. Each must throw InvalidColorError whose message is "Invalid
  // color: " followed by the input.
  for (const char* text : {"", "bluish", "#12345", "rgb(1,2)", "12 34 56"}) {
    try {
      ThreadColor c(text);
      ADD_FAILURE() << "accepted \"" << text << "\"";
    } catch (const InvalidColorError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Invalid color: ") + text);
    }
  }
}

TEST(ThreadColor, AbsentValueIsBlackWithItsFields) {
  // An empty optional is accepted as black rather than thrown out, and only the fields passed in
  // are set.
  ThreadColor c(std::optional<std::string>{}, {.name = "Ink", .number = "7"});
  EXPECT_EQ(c.rgb, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(c.name, "Ink");
  EXPECT_EQ(c.number, "7");
  EXPECT_FALSE(c.manufacturer.has_value());
}

TEST(ThreadColor, HexStringIsUpperCaseAndTruncated) {
  EXPECT_EQ(ThreadColor("#ff8000").to_hex_str(), "#FF8000");
  // Components are truncated, not rounded: 216.75 gives D8, 15.99 gives 0F and 0.5 gives 00.
  EXPECT_EQ(ThreadColor(216.75, 15.99, 0.5).hex_digits(), "D80F00");
}

TEST(ThreadColor, EqualityAndHashUseRgbOnly) {
  // Name and manufacturer play no part in equality or hashing, so a and b collapse to one set
  // entry.
  ThreadColor a("#ff8000", {.name = "Tangerine"});
  ThreadColor b("rgb(255,128,0)", {.name = "Orange peel", .manufacturer = "Other"});
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<ThreadColor>{}(a), std::hash<ThreadColor>{}(b));
  std::unordered_set<ThreadColor> set{a, b, ThreadColor("#000000")};
  EXPECT_EQ(set.size(), 2u);

  // Comparing with text parses the text first. A paint value such as url() counts as black, and
  // unparsable text compares unequal instead of throwing. same_color treats nullopt as black.
  EXPECT_TRUE(ThreadColor() == "#000000");
  EXPECT_TRUE(ThreadColor(0, 0, 0) == "url(#gradient1)");
  EXPECT_FALSE(a == "#ff8001");
  EXPECT_FALSE(a == "not a colour");
  EXPECT_TRUE(same_color(std::nullopt, ThreadColor("black")));
  EXPECT_FALSE(same_color(std::nullopt, a));
}

TEST(ThreadColor, VisibleOnWhiteCapsLightness) {
  ThreadColor white("#ffffff", {.name = "Snow"});
  ThreadColor visible = white.visible_on_white();
  // White is capped at 216.75 per channel, that is 0.85 × 255, and the name survives. A colour
  // already darker than the cap comes back unchanged.
  for (double v : visible.rgb) EXPECT_NEAR(v, 216.75, 1e-9);
  EXPECT_EQ(visible.name, "Snow");
  // Darker colours are left alone (up to rounding of the model).
  ThreadColor red("#c81e2e");
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(red.visible_on_white().rgb[i], red.rgb[i], 1e-9);
}

TEST(ThreadColor, DarkerScalesLightness) {
  ThreadColor grey(200, 200, 200);
  // darker() multiplies lightness by 0.75, so grey 200 becomes 150.
  for (double v : grey.darker().rgb) EXPECT_NEAR(v, 150.0, 1e-9);
  ThreadColor orange(255, 128, 0);
  EXPECT_NEAR(orange.darker().lightness(), orange.lightness() * 0.75, 1e-12);
}

TEST(ThreadColor, VisibleOnBackgroundMovesCloseLightnessAway) {
  ThreadColor light(230, 230, 230);  // L about 0.90
  ThreadColor white(255, 255, 255);  // L 1.0
  // 230 grey has lightness about 0.90, close to white's 1.0, so it is moved 0.1 darker. Dark grey
  // on black is moved 0.1 lighter, and on white, which is already far from it, it is left
  // unchanged.
  EXPECT_NEAR(light.visible_on_background(white).lightness(), light.lightness() - 0.1, 1e-12);
  ThreadColor dark(20, 20, 20);
  ThreadColor black(0, 0, 0);
  EXPECT_NEAR(dark.visible_on_background(black).lightness(), dark.lightness() + 0.1, 1e-12);
  EXPECT_EQ(dark.visible_on_background(white).rgb, dark.rgb);
}

TEST(ThreadColor, FontColorContrastsWithSwatch) {
  // A light swatch gets a near-black font (1,1,1) and a dark one a near-white font (254,254,254).
  EXPECT_EQ(ThreadColor("#ffffff").font_color().rgb, (std::array<double, 3>{1, 1, 1}));
  EXPECT_EQ(ThreadColor("#202020").font_color().rgb, (std::array<double, 3>{254, 254, 254}));
}

TEST(ThreadColor, DataFormHoldsVisibleOnWhiteVariant) {
  ThreadColor c("#ffffff", {.name = "Snow", .number = "VS101", .manufacturer = "Velunda Studio Basics"});
  // Keys come out in a fixed order, with chart set to null when absent. The nested
  // visible_on_white entry is the capped colour, 216.75 truncated to D8, and it carries no further
  // nested variant.
  nlohmann::ordered_json j = c.to_data();
  EXPECT_EQ(j["name"], "Snow");
  EXPECT_EQ(j["number"], "VS101");
  EXPECT_TRUE(j["chart"].is_null());
  EXPECT_EQ(j["hex"], "#FFFFFF");
  EXPECT_EQ(j["rgb"], nlohmann::ordered_json({255.0, 255.0, 255.0}));
  EXPECT_EQ(j["visible_on_white"]["hex"], "#D8D8D8");
  EXPECT_FALSE(j["visible_on_white"].contains("visible_on_white"));
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "number", "manufacturer", "description", "chart", "rgb",
                                            "hex", "visible_on_white"}));
}

TEST(ThreadColor, MachineFileThreadRoundTrip) {
  embroidery::Thread t;
  // The machine thread packs its colour as 0xRRGGBB. Its description becomes both name and
  // description, no chart is set, and converting back restores the packed colour, number and
  // brand.
  t.color = 0x12AB34;
  t.description = "Moss";
  t.catalog_number = "M-3";
  t.brand = "Somebody";
  ThreadColor c(t);
  EXPECT_EQ(c.rgb, (std::array<double, 3>{0x12, 0xAB, 0x34}));
  EXPECT_EQ(c.name, "Moss");
  EXPECT_EQ(c.description, "Moss");
  EXPECT_EQ(c.number, "M-3");
  EXPECT_EQ(c.manufacturer, "Somebody");
  EXPECT_FALSE(c.chart.has_value());

  embroidery::Thread back = c.to_embroidery_thread();
  EXPECT_EQ(back.color, 0x12AB34u);
  EXPECT_EQ(back.catalog_number, "M-3");
  EXPECT_EQ(back.brand, "Somebody");
}

}  // namespace
}  // namespace velunda
