// The troubleshoot command on small broken designs: a pointer at every
// problem, grouped by kind and problem type, the explanation panel, and the
// layer replaced on the next run and absent when nothing is wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "extensions/troubleshoot.hpp"
#include "host/document.hpp"
#include "render_test_support.hpp"
#include "svg/tags.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

using render_test::CaptureStderr;
using render_test::TempSvg;

// A 100 mm page with a 100-wide viewBox, so user units are millimetres and the pointer tips
// checked below are page coordinates. The panel starts at this width.
std::string design(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
         "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
         "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' "
         "xmlns:velunda='http://velunda.org/namespace' "
         "width='100mm' height='100mm' viewBox='0 0 100 100'>"
         "<g id='layer1' inkscape:groupmode='layer' inkscape:label='Layer'>" +
         body + "</g></svg>";
}

// Two fills too small to stitch well, an image, a satin column with one
// real rail, and a good running stitch.
const std::string BROKEN = design(
    "<path id='dot1' d='M 10,10 h 0.5 v 0.5 h -0.5 Z' style='fill:#ff0000'/>"
    "<path id='dot2' inkscape:label='Second dot' d='M 30,10 h 0.5 v 0.5 h -0.5 Z' style='fill:#ff0000'/>"
    "<image id='photo' x='40' y='40' width='20' height='10' xlink:href='data:image/png;base64,AAAA'/>"
    "<path id='rails' velunda:satin_column='true' d='M 10,80 L 90,80 M 10,70 L 10,70' "
    "style='fill:none;stroke:#0000ff'/>"
    "<path id='good' d='M 10,90 L 90,90' style='fill:none;stroke:#00ff00'/>");

// Holds one run's output parsed as a document, its raw text for feeding a second run, and whatever
// went to standard error.
struct Result {
  std::unique_ptr<host::Document> document;
  std::string text;
  std::string messages;
};

// Writes the design to a temporary file whose path goes after any options. It then runs the
// command with standard error captured and parses what was written to the stream.
Result run_troubleshoot(const std::string& svg, std::vector<std::string> args = {}) {
  TempSvg file(svg);
  args.push_back(file.path());
  Troubleshoot command;
  std::ostringstream out;
  CaptureStderr err;
  command.run(args, out);
  return {host::Document::load_string(out.str()), out.str(), err.text()};
}

// The labelled child groups of a kind group, with their pointer counts.
std::map<std::string, int> pointers_by_type(host::Element kind_group) {
  // Counts only paths carrying the pointer id prefix, keyed by the label of their type group, so
  // description texts are not counted. A label missing from the map reads as 0 through operator[].
  std::map<std::string, int> counts;
  for (host::Element type : kind_group.children()) {
    for (host::Element child : type.children()) {
      if (child.is(host::Tag::Path) && child.id()->starts_with("velunda__invalid_pointer__")) ++counts[type.label()];
    }
  }
  return counts;
}

// The tip of a pointer in document user units.
host::Vector2d pointer_tip(host::Element pointer) {
  double x = 0, y = 0;
  // Reads the first relative move of the pointer's path, which is its tip, and maps it through the
  // pointer's transform into page coordinates; a failed parse is reported and leaves 0,0.
  EXPECT_EQ(std::sscanf(pointer.get("d", "").c_str(), "m %lf,%lf", &x, &y), 2) << pointer.get("d", "");
  return pointer.transform().apply(x, y);
}

// Returns the first path child of a type group, or an empty element that tests false.
host::Element pointer_of(host::Element type_group) {
  for (host::Element child : type_group.children())
    if (child.is(host::Tag::Path)) return child;
  return {};
}

// Finds a child group by label, or returns an empty element when no child has that label.
host::Element type_group(host::Element kind_group, const std::string& label) {
  for (host::Element child : kind_group.children())
    if (child.label() == label) return child;
  return {};
}

TEST(Troubleshoot, MarksEveryProblemWhereItIs) {
  // Both dots warn as small fills and the image is ignored by type. The satin, whose second rail
  // has zero length, is an error, and the good stroke adds nothing.
  Result result = run_troubleshoot(BROKEN);
  const host::Document& doc = *result.document;
  host::Element layer = doc.get_element_by_id(VALIDATION_LAYER_ID);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer.label(), "Troubleshoot");
  EXPECT_EQ(layer.get("inkscape:groupmode", ""), "layer");
  // The layer sits directly under the root, not inside the design's own layer.
  EXPECT_EQ(layer.parent(), doc.root());

  host::Element errors = doc.get_element_by_id(VALIDATION_ERRORS_ID);
  host::Element warnings = doc.get_element_by_id(VALIDATION_WARNINGS_ID);
  host::Element ignored = doc.get_element_by_id(VALIDATION_IGNORED_ID);
  ASSERT_TRUE(errors && warnings && ignored);
  EXPECT_EQ(errors.label(), "Errors");
  EXPECT_EQ(warnings.label(), "Warnings");
  EXPECT_EQ(ignored.label(), "Type Warnings");

  // Both small fills in one group named after the warning.
  EXPECT_EQ(pointers_by_type(warnings)["Small Fill"], 2);
  EXPECT_EQ(pointers_by_type(ignored), (std::map<std::string, int>{{"Image", 1}}));
  EXPECT_EQ(pointers_by_type(errors), (std::map<std::string, int>{{"Not stitchable satin column", 1}}));

  // The image's pointer: orange, its tip at the image's centre.
  host::Element image_pointer = pointer_of(type_group(ignored, "Image"));
  ASSERT_TRUE(image_pointer);
  EXPECT_EQ(image_pointer.style().get("fill"), "#ff9900");
  EXPECT_EQ(image_pointer.label(), "Invalid Pointer");
  // The image spans 40..60 across and 40..50 down, so its centre is (50, 45).
  host::Vector2d tip = pointer_tip(image_pointer);
  EXPECT_NEAR(tip.x, 50.0, 1e-6);
  EXPECT_NEAR(tip.y, 45.0, 1e-6);

  // A small fill's pointer sits at the fill's centre, its label under it
  // names the labelled element.
  host::Element small = type_group(warnings, "Small Fill");
  // Each small fill gets its own pointer and description. The description names the element's
  // label when it has one ("Second dot") and its id otherwise ("dot1"). Labels are sorted because
  // their order is not checked.
  std::vector<std::string> labels;
  std::vector<host::Vector2d> tips;
  for (host::Element child : small.children()) {
    if (child.is(host::Tag::Path)) tips.push_back(pointer_tip(child));
    if (child.is(host::Tag::Text)) {
      labels.push_back(child.text_content());
      EXPECT_EQ(child.label(), "Description");
      EXPECT_NE(child.get("style", "").find("fill:#ffdd00"), std::string::npos);
    }
  }
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string>{"Small Fill (Second dot)", "Small Fill (dot1)"}));
  ASSERT_EQ(tips.size(), 2u);
  std::sort(tips.begin(), tips.end(), [](auto& a, auto& b) { return a.x < b.x; });
  // Each dot is a 0.5 square from (10,10) or (30,10), so the centres are at 10.25 and 30.25.
  EXPECT_NEAR(tips[0].x, 10.25, 1e-6);
  EXPECT_NEAR(tips[0].y, 10.25, 1e-6);
  EXPECT_NEAR(tips[1].x, 30.25, 1e-6);

  // The layer carries the ignore command, so its pointers never stitch.
  bool ignore_command = false;
  // Searches the whole layer for a use element whose href names ignore_layer.
  for (host::Element e : layer.descendants()) {
    if (e.is(host::Tag::Use) && e.get("xlink:href", "").find("ignore_layer") != std::string::npos) ignore_command = true;
  }
  EXPECT_TRUE(ignore_command);
}

TEST(Troubleshoot, PanelExplainsEachProblemTypeOnce) {
  Result result = run_troubleshoot(BROKEN);
  host::Element layer = result.document->get_element_by_id(VALIDATION_LAYER_ID);
  host::Element panel;
  // The panel is found by its label among the layer's direct children.
  for (host::Element child : layer.children())
    if (child.label() == "Problem descriptions") panel = child;
  ASSERT_TRUE(panel);
  // The background, right of the 100 wide page.
  host::Element background = panel.first_child();
  ASSERT_TRUE(background.is(host::Tag::Path));
  // The background spans x from 100, the page's right edge, to 265, and y from -5 to 600. The text
  // starts 5 further right, at 105.
  EXPECT_EQ(background.get("d", ""), "M 100 -5, 265 -5, 265 600, 100 600 Z");
  host::Element text = background.next_sibling();
  ASSERT_TRUE(text.is(host::Tag::Text));
  EXPECT_EQ(text.get("x", ""), "105");

  std::vector<std::string> lines;
  // Every child of the text is a line, and wrapping keeps each line to at most 60 characters.
  for (host::Element span : text.children()) {
    EXPECT_EQ(span.get("sodipodi:role", ""), "line");
    lines.push_back(span.text_content());
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Troubleshoot");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 60u) << line;
  // Each heading and each problem type appears once even though there are two small fills, while
  // "Possible solutions" may appear for more than one type.
  auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
  EXPECT_EQ(count("Errors"), 1);
  EXPECT_EQ(count("Warnings"), 1);
  EXPECT_EQ(count("Object Type Warnings"), 1);
  EXPECT_EQ(count("Small Fill"), 1);
  EXPECT_EQ(count("Image"), 1);
  EXPECT_GE(count("Possible solutions"), 1);
  // Errors come first, then warnings, then the object type warnings.
  auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  EXPECT_LT(at("Errors"), at("Warnings"));
  EXPECT_LT(at("Warnings"), at("Object Type Warnings"));
}

TEST(Troubleshoot, SecondRunReplacesTheLayer) {
  Result first = run_troubleshoot(BROKEN);
  // The first run's output, which already holds a troubleshoot layer, is the second run's input.
  Result second = run_troubleshoot(first.text);
  int layers = 0;
  for (host::Element e : second.document->root().descendants())
    if (e.id() == std::optional<std::string>(VALIDATION_LAYER_ID)) ++layers;
  // Exactly one element carries the layer id, so the old layer was replaced rather than kept
  // beside the new one.
  EXPECT_EQ(layers, 1);
  // The old pointers are gone, not troubleshot themselves.
  host::Element warnings = second.document->get_element_by_id(VALIDATION_WARNINGS_ID);
  EXPECT_EQ(pointers_by_type(warnings)["Small Fill"], 2);
}

TEST(Troubleshoot, RunOnValidShapesRemovesTheOldLayer) {
  Result first = run_troubleshoot(BROKEN);
  ASSERT_TRUE(first.document->get_element_by_id(VALIDATION_LAYER_ID));
  // Selecting only the valid stroke finds no problems, and the old layer is removed rather than
  // left over.
  Result second = run_troubleshoot(first.text, {"--id=good"});
  EXPECT_FALSE(second.document->get_element_by_id(VALIDATION_LAYER_ID));
  EXPECT_NE(second.messages.find("All selected shapes are valid!"), std::string::npos);
}

TEST(Troubleshoot, ValidDesignLeavesNoLayer) {
  Result result = run_troubleshoot(design("<path id='good' d='M 10,90 L 90,90' style='fill:none;stroke:#00ff00'/>"));
  EXPECT_FALSE(result.document->get_element_by_id(VALIDATION_LAYER_ID));
  // Nothing else is left behind either (the ignore command's symbol).
  for (host::Element e : result.document->root().descendants()) EXPECT_FALSE(e.is(host::Tag::Symbol));
  EXPECT_NE(result.messages.find("All selected shapes are valid!"), std::string::npos);
  EXPECT_NE(result.messages.find("ignore command"), std::string::npos);
}

TEST(Troubleshoot, EmptyKindGroupsAreRemovedAndSelectionIsHonoured) {
  // Selecting only the image leaves only the type warning group. The errors and warnings groups
  // would be empty, so they are removed.
  Result result = run_troubleshoot(BROKEN, {"--id=photo"});
  const host::Document& doc = *result.document;
  EXPECT_TRUE(doc.get_element_by_id(VALIDATION_IGNORED_ID));
  EXPECT_FALSE(doc.get_element_by_id(VALIDATION_ERRORS_ID));
  EXPECT_FALSE(doc.get_element_by_id(VALIDATION_WARNINGS_ID));
}

TEST(Troubleshoot, PointerSizeShapesTheTriangle) {
  // Pointer size 10 and font size 4 are in millimetres and are converted with PIXELS_PER_MM.
  Result result = run_troubleshoot(BROKEN, {"--id=photo", "--pointer-size=10", "--font-size=4"});
  host::Element ignored = result.document->get_element_by_id(VALIDATION_IGNORED_ID);
  host::Element group = type_group(ignored, "Image");
  host::Element pointer = pointer_of(group);
  const double s = 10 * PIXELS_PER_MM;
  double x, y, dx, dy, h, lx, ly;
  // From the tip, the path goes s/5 right and s down, then 2s/5 back across (an h of -s/2.5), then
  // s up again. The result is a triangle pointing at the tip.
  ASSERT_EQ(std::sscanf(pointer.get("d", "").c_str(), "m %lf,%lf %lf,%lf h %lf l %lf,%lf", &x, &y, &dx, &dy, &h, &lx,
                        &ly),
            7);
  EXPECT_NEAR(dx, s / 5, 1e-9);
  EXPECT_NEAR(dy, s, 1e-9);
  EXPECT_NEAR(h, -s / 2.5, 1e-9);
  EXPECT_NEAR(ly, -s, 1e-9);
  host::Element text = pointer.next_sibling();
  // The description sits below the pointer's base, at the tip's y plus s plus the font size.
  EXPECT_NEAR(std::stod(text.get("y", "")), y + s + 4 * PIXELS_PER_MM, 1e-6);
}

// Wrapping collapses runs of blanks, trims both ends and breaks at blanks where it can. Words
// longer than the width are cut into width-sized pieces, and the current line is filled before
// cutting ("ab cd"). Width counts characters, not bytes, so three multibyte umlauts fit in width
// 3. Empty text gives no lines.
TEST(WrapText, CutsAtBlanksAndBreaksLongWords) {
  struct Case {
    std::string text;
    std::size_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 10, {}},
      {"one two three", 7, {"one two", "three"}},
      {"  spaced   out  ", 20, {"spaced out"}},
      {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
      {"ab cdefghijkl", 5, {"ab cd", "efghi", "jkl"}},
      {"äöü äöü", 3, {"äöü", "äöü"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wrap_text(c.text, c.width), c.lines);
  }
}

}  // namespace
}  // namespace velunda
