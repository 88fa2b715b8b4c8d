// Style declarations and the cascade with sheets, attributes and inheritance.
#include "host/style.hpp"

#include <gtest/gtest.h>

#include "host/document.hpp"

namespace velunda::host {
namespace {

TEST(Style, ParseAndPrintKeepOrderAndUnknowns) {
  Style s = Style::parse(
      " fill: red ;Stroke:#00f; font-family:'Sans; Bold';bogus;"
      "marker:url(data:a;b) ; opacity : 0.5 !important");
  EXPECT_EQ(s.get("fill"), "red");
  EXPECT_EQ(s.get("stroke"), "#00f");
  EXPECT_EQ(s.get("font-family"), "'Sans; Bold'");
  EXPECT_EQ(s.get("marker"), "url(data:a;b)");
  EXPECT_TRUE(s.important("opacity"));
  EXPECT_EQ(s.to_string(),
            "fill:red;stroke:#00f;font-family:'Sans; Bold';marker:url(data:a;b);"
            "opacity:0.5 !important");
  s.set("fill", "none");
  s.remove("stroke");
  s.set("stroke-width", "2");
  EXPECT_EQ(Style::parse(s.to_string()), s);
  EXPECT_EQ(s.declarations().front().name, "fill");
  EXPECT_EQ(s.get("nothing", "default"), "default");
  EXPECT_TRUE(Style::parse("").empty());
}

TEST(StyleSheet, SelectorsAndSpecificity) {
  StyleSheet sheet;
  sheet.add(
      "/* c */ @media print { path { fill: black } } path, .a { fill: red } #x.a>rect{stroke:blue}"
      " g circle { opacity: .5 } a:hover { fill: green } @import url(x.css);");
  ASSERT_EQ(sheet.rules().size(), 4u);
  EXPECT_EQ(sheet.rules()[0].selector.specificity, 1);
  EXPECT_EQ(sheet.rules()[1].selector.specificity, 100);
  EXPECT_EQ(sheet.rules()[2].selector.specificity, 10101);
  EXPECT_EQ(sheet.rules()[2].selector.parts[1].combinator, '>');
  EXPECT_FALSE(StyleSheet::parse_selector("a + b"));
  EXPECT_FALSE(StyleSheet::parse_selector("p::before"));
}

constexpr const char* kCascade = R"svg(<svg xmlns="http://www.w3.org/2000/svg">
  <style>
    rect { fill: yellow; stroke: green }
    .warm { fill: orange }
    #r2 { fill: purple }
    g rect.cool { stroke-width: 9 }
    .loud { fill: black !important }
    g > circle { stroke: gray }
  </style>
  <g id="g1" fill="blue" stroke-width="3" opacity="0.5" style="stroke:red">
    <rect id="r1" fill="white"/>
    <rect id="r2" class="warm cool" style="fill:pink"/>
    <rect id="r3" class="warm loud" style="fill:pink"/>
    <circle id="c1" style="stroke:inherit;opacity:inherit"/>
    <path id="p1"/>
    <g id="hidden" style="display:none"><path id="p2"/></g>
    <g id="ghost" visibility="hidden"><path id="p3" visibility="visible"/><path id="p4"/></g>
  </g>
</svg>)svg";

TEST(Cascade, AttributesThenSheetThenStyleAttribute) {
  const auto doc = Document::load_string(kCascade);
  auto id = [&](const char* name) { return doc->get_element_by_id(name); };
  // Sheet rules beat presentation attributes.
  EXPECT_EQ(id("r1").cascaded_style().get("fill"), "yellow");
  // The style attribute beats sheet rules; an id beats a class.
  EXPECT_EQ(id("r2").cascaded_style().get("fill"), "pink");
  EXPECT_EQ(id("r2").cascaded_style().get("stroke-width"), "9");
  // !important in a sheet beats a normal style attribute.
  EXPECT_EQ(id("r3").cascaded_style().get("fill"), "black");
}

TEST(Cascade, Inheritance) {
  const auto doc = Document::load_string(kCascade);
  auto id = [&](const char* name) { return doc->get_element_by_id(name); };
  const Style path = id("p1").specified_style();
  EXPECT_EQ(path.get("fill"), "blue");   // inherited from the group's attribute
  EXPECT_EQ(path.get("stroke"), "red");  // inherited from the group's style
  EXPECT_EQ(path.get("stroke-width"), "3");
  EXPECT_FALSE(path.has("opacity"));  // opacity does not inherit
  const Style circle = id("c1").specified_style();
  EXPECT_EQ(circle.get("stroke"), "red");   // the style attribute's inherit beats the sheet
  EXPECT_EQ(circle.get("opacity"), "0.5");  // explicit inherit
  EXPECT_EQ(id("r1").style_value("stroke"), "green");
}

TEST(Cascade, DisplayAndVisibility) {
  const auto doc = Document::load_string(kCascade);
  auto id = [&](const char* name) { return doc->get_element_by_id(name); };
  EXPECT_TRUE(id("p1").is_visible());
  EXPECT_FALSE(id("p2").is_displayed());
  EXPECT_FALSE(id("p2").specified_style().has("display"));  // display is not inherited
  EXPECT_TRUE(id("p3").is_visible());
  EXPECT_FALSE(id("p4").is_visible());
  EXPECT_TRUE(id("p4").is_displayed());
}

TEST(Cascade, SheetChangesAreSeen) {
  const auto doc = Document::load_string(kCascade);
  Element r1 = doc->get_element_by_id("r1");
  EXPECT_EQ(r1.cascaded_style().get("fill"), "yellow");
  doc->xpath("//svg:style")[0].set_text("rect { fill: teal }");
  EXPECT_EQ(r1.cascaded_style().get("fill"), "teal");
}

// Rules are looked up by their key (rightmost) selector; every kind of key
// must still reach the elements it matches, in the cascade's order: ids,
// classes (also a second class of an element, and a class named twice),
// types, the universal selector, attribute tests and combinators.
TEST(Cascade, KeySelectorIndexFindsEveryMatchingRule) {
  const auto doc = Document::load_string(R"svg(<svg xmlns="http://www.w3.org/2000/svg">
<style>
  * { stroke-linecap: round }
  [data-x] { stroke-dasharray: 1 }
  rect { fill: red; stroke-width: 1 }
  .a { fill: green }
  .b.a { stroke: blue }
  g > .b { opacity: 0.5 }
  g rect#r2 { fill: purple }
  #r3 { fill: orange }
  .c { stroke-width: 7 }
  circle.c { stroke-width: 8 }
</style>
<g id="g"><rect id="r1" class="a b" data-x="1"/><rect id="r2" class="c c"/><circle id="c1" class="c"/></g>
<rect id="r3" class="b a"/>
</svg>)svg");
  auto style = [&](const char* id) { return doc->get_element_by_id(id).cascaded_style(); };
  struct Case {
    const char* id;
    const char* property;
    const char* value;  // nullptr: absent
  } cases[] = {
      {"r1", "stroke-linecap", "round"}, {"r1", "stroke-dasharray", "1"}, {"r1", "fill", "green"},
      {"r1", "stroke", "blue"},          {"r1", "opacity", "0.5"},         {"r1", "stroke-width", "1"},
      {"r2", "fill", "purple"},          {"r2", "stroke-width", "7"},      {"r2", "stroke-dasharray", nullptr},
      {"c1", "stroke-width", "8"},       {"c1", "fill", nullptr},          {"c1", "stroke-linecap", "round"},
      {"r3", "fill", "orange"},          {"r3", "stroke", "blue"},         {"r3", "opacity", nullptr},
      {"g", "stroke-linecap", "round"},  {"g", "fill", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.property);
    auto value = style(c.id).get(c.property);
    if (c.value) {
      EXPECT_EQ(value, std::optional<std::string>(c.value));
    } else {
      EXPECT_FALSE(value.has_value()) << *value;
    }
  }
}

// A sheet of many rules without semicolons is read in one pass (it was
// scanned to its end once per rule) and each element sees only its rules.
TEST(Cascade, LargeSheetsKeepEveryRule) {
  std::string css;
  for (int i = 0; i < 20000; ++i) css += ".c" + std::to_string(i) + "{fill:#" + std::to_string(100000 + i) + "}";
  css += "@import url(x.css);rect{stroke:red}";
  const auto doc = Document::load_string("<svg xmlns='http://www.w3.org/2000/svg'><style>" + css +
                                         "</style><rect id='r' class='c19999'/></svg>");
  EXPECT_EQ(doc->style_sheet().rules().size(), 20001u);
  Style style = doc->get_element_by_id("r").cascaded_style();
  EXPECT_EQ(style.get("fill"), "#119999");
  EXPECT_EQ(style.get("stroke"), "red");
}

}  // namespace
}  // namespace velunda::host
