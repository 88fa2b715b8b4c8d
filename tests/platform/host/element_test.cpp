// Elements: kinds, attributes, tree navigation and editing, shapes as
// paths, transforms and bounding boxes.
#include <gtest/gtest.h>

#include "host/document.hpp"

namespace velunda::host {
namespace {

// Checks the element layer of the host document model against one SVG fixture: tag kinds, ordered
// attributes, tree navigation, moving and copying nodes, shapes turned into path data, and
// transforms composed into bounding boxes. Each test gets a fresh document from the fixture class,
// so edits made in one test never reach another. The fixture puts the edge cases under ids beside
// the ordinary shapes so the same lookup reaches both: nested transforms, a use that references
// itself, an oversized corner radius, a zero-width rect, truncated path data and an unparseable
// transform.
constexpr const char* kShapes =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
    xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape">
  <defs><linearGradient id="lg"/><filter id="f"><feGaussianBlur id="blur"/></filter>
    <inkscape:path-effect id="pe" effect="powerclip"/></defs>
  <g id="outer" transform="translate(100,0)">
    <g id="inner" transform="scale(2)">
      <rect id="rect" x="1" y="2" width="10" height="4"/>
      <text id="text" x="5" y="6">Hello <tspan id="ts">world</tspan></text>
    </g>
    <circle id="circle" cx="10" cy="10" r="5"/>
  </g>
  <ellipse id="ellipse" cx="0" cy="0" rx="4" ry="2" transform="rotate(90)"/>
  <line id="line" x1="0" y1="0" x2="3" y2="4"/>
  <polyline id="polyline" points="0,0 10,0 10 10 5"/>
  <polygon id="polygon" points="0 0 4 0 4 4"/>
  <rect id="round" x="0" y="0" width="10" height="6" rx="2"/>
  <rect id="toolarge" width="10" height="6" ry="9"/>
  <rect id="zero" width="0" height="6"/>
  <use id="use" xlink:href="#rect" x="5" transform="translate(0,50)"/>
  <use id="loop" xlink:href="#loop"/>
  <image id="image" x="1" y="1" width="2" height="3"/>
  <path id="broken" d="M 0 0 L 10 10 L"/>
  <path id="skewed" d="M 0 0 L 1 1" transform="garbage(1)"/>
</svg>)svg";

// gtest builds a new fixture for each test, so doc is reloaded from kShapes every time.
class ElementTest : public ::testing::Test {
 protected:
  // An unknown id gives an element that tests false rather than throwing, as Editing relies on
  // after line is replaced.
  Element id(const char* name) { return doc->get_element_by_id(name); }
  std::unique_ptr<Document> doc = Document::load_string(kShapes);
};

TEST_F(ElementTest, Kinds) {
  const std::pair<const char*, Tag> cases[] = {{"outer", Tag::Group},
                                               {"rect", Tag::Rect},
                                               {"text", Tag::Text},
                                               {"ts", Tag::Tspan},
                                               {"circle", Tag::Circle},
                                               {"lg", Tag::LinearGradient},
                                               {"blur", Tag::FilterPrimitive},
                                               {"pe", Tag::PathEffect},
                                               {"use", Tag::Use},
                                               {"image", Tag::Image},
                                               {"polygon", Tag::Polygon}};
  for (const auto& [name, tag] : cases) EXPECT_EQ(id(name).tag(), tag) << name;
  EXPECT_EQ(doc->root().tag(), Tag::Svg);
  // Text is not a shape even though it has a position, so is_shape separates it from rect.
  EXPECT_TRUE(id("rect").is_shape());
  EXPECT_FALSE(id("text").is_shape());
  // tag_name is the prefixed name, so rect, written without a prefix in the default namespace,
  // still reports svg:rect.
  EXPECT_EQ(id("pe").tag_name(), "inkscape:path-effect");
  EXPECT_EQ(id("rect").tag_name(), "svg:rect");
}

TEST_F(ElementTest, AttributesInOrder) {
  Element r = id("rect");
  EXPECT_EQ(r.get("width"), "10");
  EXPECT_EQ(r.get("nope", "fallback"), "fallback");
  r.set("width", "12");
  r.set("inkscape:label", "box");
  EXPECT_TRUE(r.remove_attribute("x"));
  // The return value says whether the attribute existed, so the second removal reports false.
  EXPECT_FALSE(r.remove_attribute("x"));
  const auto attributes = r.attributes();
  // Order is kept: the original id, x, y, width, height becomes id, y, width, height,
  // inkscape:label, because width changes in place, the label is appended and x is removed, giving
  // five entries with width at index 2.
  ASSERT_EQ(attributes.size(), 5u);
  EXPECT_EQ(attributes[0].first, "id");
  EXPECT_EQ(attributes[2], (std::pair<std::string, std::string>{"width", "12"}));
  EXPECT_EQ(attributes[4], (std::pair<std::string, std::string>{"inkscape:label", "box"}));
  EXPECT_EQ(r.label(), "box");
  // Values with markup characters round-trip through serialisation.
  r.set("velunda:note", "a<b & \"c\"");
  // Serialises and reparses the document, so the quote, ampersand and angle bracket must be
  // escaped on output and restored on input.
  EXPECT_EQ(Document::load_string(doc->to_string())->get_element_by_id("rect").get("velunda:note"),
            "a<b & \"c\"");
}

TEST_F(ElementTest, TreeNavigation) {
  Element inner = id("inner");
  EXPECT_EQ(inner.parent(), id("outer"));
  EXPECT_EQ(id("ts").root(), doc->root());
  // circle is index 1 because the inner group comes before it in outer.
  EXPECT_EQ(id("circle").index(), 1u);
  EXPECT_EQ(id("outer").first_child(), inner);
  EXPECT_EQ(inner.next_sibling(), id("circle"));
  std::vector<std::string> ids;
  // Pre-order walk that leaves outer itself out, so the whole inner subtree, tspan included, comes
  // before circle.
  for (Element e : id("outer").descendants()) ids.push_back(e.get("id", ""));
  EXPECT_EQ(ids, (std::vector<std::string>{"inner", "rect", "text", "ts", "circle"}));
  // The four ancestors are text, inner, outer and the svg root.
  EXPECT_EQ(id("ts").ancestors().size(), 4u);
  EXPECT_TRUE(id("outer").is_ancestor_of(id("ts")));
  EXPECT_FALSE(id("ts").is_ancestor_of(id("outer")));
  EXPECT_EQ(id("text").text_content(), "Hello world");
  // text() stops at the first child element, while text_content joins the text of every
  // descendant.
  EXPECT_EQ(id("text").text(), "Hello ");
}

TEST_F(ElementTest, Editing) {
  Element outer = id("outer");
  Element moved = outer.insert(0, id("line"));
  EXPECT_EQ(outer.first_child(), moved);
  Element created = outer.add_child("svg:path");
  EXPECT_EQ(outer.last_child(), created);
  EXPECT_EQ(created.tag(), Tag::Path);
  // Appending outer into inner would make a cycle, so it throws ValueError.
  EXPECT_THROW(id("inner").append(outer), ValueError);  // into its own descendant

  id("rect").set("inkscape:label", "r");
  // The copy goes right after the original, gets new ids for itself and its three descendants
  // (rect, text, ts), and keeps other attributes such as the label.
  Element copy = id("inner").duplicate();
  // The copy uses the root's declarations instead of bringing its own.
  const std::string out = doc->to_string();
  // The search starts after the original inner group, which covers the copy, so a namespace
  // declaration emitted on the copy would be found.
  EXPECT_EQ(out.find("xmlns", out.find("<g id=\"inner\"")), std::string::npos);
  EXPECT_EQ(copy.first_child().label(), "r");
  EXPECT_EQ(copy.previous_sibling(), id("inner"));
  EXPECT_NE(copy.get_id(), "inner");
  EXPECT_EQ(copy.descendants().size(), 3u);
  for (Element e : copy.descendants()) EXPECT_NE(e.get_id(), "rect");
  EXPECT_EQ(id("rect").parent(), id("inner"));  // lookup still finds the original

  {
    // copy() returns a detached element that is freed when the scope ends without ever being
    // inserted.
    OwnedElement loose = id("circle").copy();
    EXPECT_FALSE(loose->parent());
  }  // freed unused

  // The created group takes line's place, so looking up line afterwards finds nothing.
  Element replacement = id("line").replace_with(doc->create_element("svg:g"));
  EXPECT_EQ(replacement.tag(), Tag::Group);
  EXPECT_FALSE(id("line"));

  const auto other = Document::load_string("<svg xmlns='http://www.w3.org/2000/svg'/>");
  // An element of another document cannot be appended directly; import_element first gives it a
  // node that other can take.
  EXPECT_THROW(other->root().append(id("circle")), std::logic_error);
  Element imported = other->root().append(other->import_element(id("circle")));
  EXPECT_EQ(imported.get("r"), "5");
  // The copy reuses the root's svg namespace and declares nothing new.
  EXPECT_EQ(other->to_string().find("xmlns", other->to_string().find("<circle")), std::string::npos);
}

TEST_F(ElementTest, ShapesAsPaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"rect", "M 1 2 L 11 2 L 11 6 L 1 6 Z"},
      {"round",
       "M 2 0 L 8 0 A 2 2 0 0 1 10 2 L 10 4 A 2 2 0 0 1 8 6 L 2 6 A 2 2 0 0 1 0 4 L 0 2 A 2 2 0 0 1 2 0 Z"},
      {"toolarge", "M 5 0 A 5 3 0 0 1 10 3 A 5 3 0 0 1 5 6 A 5 3 0 0 1 0 3 A 5 3 0 0 1 5 0 Z"},
      {"zero", ""},
      {"circle", "M 15 10 A 5 5 0 0 1 10 15 A 5 5 0 0 1 5 10 A 5 5 0 0 1 10 5 A 5 5 0 0 1 15 10 Z"},
      {"line", "M 0 0 L 3 4"},
      {"polyline", "M 0 0 L 10 0 L 10 10"},
      {"polygon", "M 0 0 L 4 0 L 4 4 Z"},
      {"broken", "M 0 0 L 10 10"},
      {"text", ""},
  };
  // Worked cases: rect corners (1,2) to (11,6); round uses rx 2 for both radii; toolarge clamps ry
  // 9 to half the sides, 5 and 3, becoming an ellipse; circle starts at (cx+r, cy) = (15,10) with
  // four quarter arcs; the polyline drops its odd trailing 5; broken drops the bare L; zero width
  // and text give empty data.
  for (const auto& [name, d] : cases) EXPECT_EQ(id(name).path().to_string(), d) << name;
}

TEST_F(ElementTest, ToPathElementKeepsAttributes) {
  Element circle = id("circle");
  circle.set("style", "fill:red");
  // Swaps the circle for a path that keeps id and style but drops r, and lookup by id then finds
  // the path; the box width of 10 is twice the radius.
  Element path = circle.to_path_element();
  EXPECT_EQ(path.tag(), Tag::Path);
  EXPECT_EQ(path.get_id(), "circle");
  EXPECT_EQ(path.get("style"), "fill:red");
  EXPECT_FALSE(path.has("r"));
  EXPECT_EQ(doc->get_element_by_id("circle"), path);
  EXPECT_NEAR(path.path().bounding_box().width(), 10, 1e-9);
  // A path converts to itself, while text has no path form and throws.
  EXPECT_EQ(path.to_path_element(), path);
  EXPECT_THROW(id("text").to_path_element(), ValueError);
}

TEST_F(ElementTest, TransformsAndBoundingBoxes) {
  // outer's translate(100,0) times inner's scale(2); rect has no transform of its own, so its
  // parent transform is the same matrix.
  EXPECT_EQ(id("rect").composed_transform(), Transform(2, 0, 0, 2, 100, 0));
  EXPECT_EQ(id("rect").parent_transform(), Transform(2, 0, 0, 2, 100, 0));
  // The unparseable transform is read as identity.
  EXPECT_TRUE(id("skewed").transform().is_identity());
  struct Case {
    const char* id;
    double left, top, right, bottom;
  } cases[] = {
      {"rect", 102, 4, 122, 12},  {"circle", 105, 5, 115, 15}, {"ellipse", -2, -4, 2, 4},
      {"outer", 102, 4, 122, 15}, {"use", 6, 52, 16, 56},      {"image", 1, 1, 3, 4},
  };
  // Traced: rect (1,2)-(11,6) scaled by 2 is (2,4)-(22,12), then +100 in x; circle only gets the
  // translate; the ellipse, 8 by 4, rotated 90 degrees is 4 by 8; outer's union has top 4 from
  // rect and bottom 15 from circle; use shifts rect by x=5 and then y=50, without rect's ancestor
  // transforms.
  for (const auto& c : cases) {
    const BoundingBox box = id(c.id).bounding_box();
    EXPECT_NEAR(box.left(), c.left, 1e-9) << c.id;
    EXPECT_NEAR(box.top(), c.top, 1e-9) << c.id;
    EXPECT_NEAR(box.right(), c.right, 1e-9) << c.id;
    EXPECT_NEAR(box.bottom(), c.bottom, 1e-9) << c.id;
  }
  // A use that references itself gives an empty box.
  EXPECT_TRUE(id("loop").bounding_box().empty());
  // Setting the identity removes the attribute instead of writing it.
  id("circle").set_transform(Transform());
  EXPECT_FALSE(id("circle").has("transform"));
  id("circle").set_transform(Transform::translate(1, 2));
  EXPECT_EQ(id("circle").get("transform"), "translate(1, 2)");
}

}  // namespace
}  // namespace velunda::host
