// CSS colour parsing: every accepted form, the keywords, and text that must
// be refused.
#include "host/color.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace velunda::host {
namespace {

// Expected parse result. Channels are integers from 0 to 255, and alpha is a fraction from 0 to 1.
struct ColorCase {
  const char* text;
  int red, green, blue;
  double alpha;
};

class ParsesColor : public ::testing::TestWithParam<ColorCase> {};

// Every accepted form must produce an rgb colour. Streaming the text into each check identifies
// the failing case.
TEST_P(ParsesColor, GivesComponents) {
  const ColorCase& c = GetParam();
  Color color = Color::parse(c.text);
  EXPECT_EQ(color.kind, Color::Kind::rgb) << c.text;
  EXPECT_EQ(color.red, c.red) << c.text;
  EXPECT_EQ(color.green, c.green) << c.text;
  EXPECT_EQ(color.blue, c.blue) << c.text;
  // A tolerance is needed because alphas such as 136/255 are not exact.
  EXPECT_NEAR(color.alpha, c.alpha, 1e-9) << c.text;
}

// Short hex forms double each digit: f becomes ff (255) and 8 becomes 88 (136), with a fourth
// digit as alpha. Halves round up, so 50% of 255 (127.5) gives 128. Out-of-range values clamp: 300
// becomes 255, -5 becomes 0, and alpha 2 becomes 1. Hues wrap: -120 gives 240 (blue) and 480deg
// gives 120 (green). 0.5turn, π rad and 200grad all equal 180°, which is cyan. After a hex colour,
// a trailing icc-color() is ignored.
INSTANTIATE_TEST_SUITE_P(
    AllForms, ParsesColor,
    ::testing::Values(
        // hexadecimal
        ColorCase{"#f80", 255, 136, 0, 1.0}, ColorCase{"#F80", 255, 136, 0, 1.0},
        ColorCase{"#f808", 255, 136, 0, 136 / 255.0}, ColorCase{"#ff8000", 255, 128, 0, 1.0},
        ColorCase{"#FF8000", 255, 128, 0, 1.0}, ColorCase{"#ff800080", 255, 128, 0, 128 / 255.0},
        ColorCase{"  #0a0B0c  ", 10, 11, 12, 1.0},
        // rgb() and rgba(), comma and blank syntax, numbers and percentages
        ColorCase{"rgb(255,128,0)", 255, 128, 0, 1.0}, ColorCase{"rgb( 255 , 128 , 0 )", 255, 128, 0, 1.0},
        ColorCase{"RGB(255,128,0)", 255, 128, 0, 1.0}, ColorCase{"rgb(100%, 50%, 0%)", 255, 128, 0, 1.0},
        ColorCase{"rgb(255 128 0)", 255, 128, 0, 1.0}, ColorCase{"rgb(255 128 0 / 0.5)", 255, 128, 0, 0.5},
        ColorCase{"rgb(255 128 0 / 25%)", 255, 128, 0, 0.25},
        ColorCase{"rgba(255, 128, 0, 0.5)", 255, 128, 0, 0.5}, ColorCase{"rgba(255,128,0)", 255, 128, 0, 1.0},
        ColorCase{"rgb(300, -5, 127.6)", 255, 0, 128, 1.0}, ColorCase{"rgba(0,0,0,2)", 0, 0, 0, 1.0},
        ColorCase{"rgb(+10, 1e2, 0)", 10, 100, 0, 1.0},
        // hsl() and hsla()
        ColorCase{"hsl(0, 100%, 50%)", 255, 0, 0, 1.0}, ColorCase{"hsl(120, 100%, 25%)", 0, 128, 0, 1.0},
        ColorCase{"hsl(240 100% 50%)", 0, 0, 255, 1.0}, ColorCase{"hsl(-120, 100%, 50%)", 0, 0, 255, 1.0},
        ColorCase{"hsl(480deg, 100%, 50%)", 0, 255, 0, 1.0},
        ColorCase{"hsl(0.5turn, 100%, 50%)", 0, 255, 255, 1.0},
        ColorCase{"hsl(3.14159265358979rad, 100%, 50%)", 0, 255, 255, 1.0},
        ColorCase{"hsl(200grad 100% 50%)", 0, 255, 255, 1.0},
        ColorCase{"hsl(0, 0%, 100%)", 255, 255, 255, 1.0},
        ColorCase{"hsla(30, 100%, 50%, 0.3)", 255, 128, 0, 0.3},
        ColorCase{"HSLA(30 100% 50% / 30%)", 255, 128, 0, 0.3},
        // named colours, any case
        ColorCase{"red", 255, 0, 0, 1.0}, ColorCase{"Red", 255, 0, 0, 1.0},
        ColorCase{"REBECCAPURPLE", 102, 51, 153, 1.0}, ColorCase{"aliceblue", 240, 248, 255, 1.0},
        ColorCase{"yellowgreen", 154, 205, 50, 1.0}, ColorCase{"grey", 128, 128, 128, 1.0},
        ColorCase{"LightGoldenRodYellow", 250, 250, 210, 1.0},
        // keywords that are colours, and SVG's ICC fallback colour
        ColorCase{"transparent", 0, 0, 0, 0.0},
        ColorCase{"#ff0000 icc-color(acmecmyk, 0, 1, 1, 0)", 255, 0, 0, 1.0}));

// These keywords parse to their own kinds rather than to rgb, case-insensitively and with blanks
// trimmed. For url(), the '#', the quotes and the blanks are stripped from the stored id, a
// trailing fallback colour is ignored, and to_string rebuilds url(#id).
TEST(Color, KeywordsThatAreNotColours) {
  EXPECT_EQ(Color::parse("none").kind, Color::Kind::none);
  EXPECT_EQ(Color::parse(" NONE ").kind, Color::Kind::none);
  EXPECT_EQ(Color::parse("currentColor").kind, Color::Kind::current_color);
  EXPECT_EQ(Color::parse("currentcolor").kind, Color::Kind::current_color);

  Color url = Color::parse("url(#gradient1)");
  EXPECT_EQ(url.kind, Color::Kind::url);
  EXPECT_EQ(url.url_id, "gradient1");
  EXPECT_EQ(url.to_string(), "url(#gradient1)");
  EXPECT_EQ(Color::parse("URL( '#pattern-2' ) red").url_id, "pattern-2");
}

// Every refused text must fail in both ways: a throw from parse and an empty optional from
// try_parse. Hex needs 3, 4, 6 or 8 digits. rgb() may not mix commas with a slash alpha, may not
// take units on numbers, and needs its closing parenthesis. Bare numbers are refused too.
TEST(Color, RefusesTextThatIsNotAColour) {
  for (const char* text : {"",
                           "   ",
                           "#",
                           "#12",
                           "#12345",
                           "#1234567",
                           "#ggg",
                           "reddish",
                           "rgb(1,2)",
                           "rgb(1,2,3,4,5)",
                           "rgb(1,,2,3)",
                           "rgb(1 2 3",
                           "rgb(1, 2, 3 / 1)",
                           "rgb(1 2 / 3 4)",
                           "rgb(a,b,c)",
                           "rgb(1px, 2, 3)",
                           "hsl(10, 50%)",
                           "hsl(10foo, 50%, 50%)",
                           "cmyk(1,2,3,4)",
                           "url()",
                           "url(#a",
                           "12",
                           "nan"}) {
    EXPECT_THROW(Color::parse(text), ColorError) << '"' << text << '"';
    EXPECT_FALSE(Color::try_parse(text).has_value()) << '"' << text << '"';
  }
}

TEST(Color, ErrorQuotesTheText) {
  try {
    Color::parse("reddish");
    // Reached only if parse accepted the text.
    FAIL();
  } catch (const ColorError& e) {
    EXPECT_NE(std::string(e.what()).find("\"reddish\""), std::string::npos);
  }
}

// rgb colours print as six lower-case hex digits. to_int packs the channels as 0xRRGGBB, which for
// navy is 0, 0, 0x80.
TEST(Color, PrintsLowerCaseHex) {
  EXPECT_EQ(Color::parse("rgb(255, 128, 0)").to_string(), "#ff8000");
  EXPECT_EQ(Color::parse("#ABC").to_string(), "#aabbcc");
  EXPECT_EQ(Color::parse("none").to_string(), "none");
  EXPECT_EQ(Color::parse("currentColor").to_string(), "currentColor");
  EXPECT_EQ(Color::parse("navy").to_int(), 0x000080u);
}

// Each name must be in the table, and parsing its hex form must give back an equal colour. cyan
// and aqua share one value. "transparent" is not in the named table, although parse accepts it as
// a keyword.
TEST(Color, EveryNamedColourRoundTripsThroughHex) {
  // A few spot checks across the alphabet; every name must be found.
  for (const char* name : {"aqua", "cyan", "darkslategrey", "fuchsia", "magenta", "mediumspringgreen",
                           "papayawhip", "whitesmoke", "lightslategray"}) {
    auto c = named_color(name);
    ASSERT_TRUE(c.has_value()) << name;
    EXPECT_EQ(Color::parse(c->to_hex()), *c) << name;
  }
  EXPECT_EQ(named_color("cyan"), named_color("aqua"));
  EXPECT_FALSE(named_color("transparent").has_value());
}

}  // namespace
}  // namespace velunda::host
