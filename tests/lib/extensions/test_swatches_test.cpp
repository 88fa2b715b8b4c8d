// test_swatches without a window: the parameter choices offered for a
// selection, the grid of copies with the stepped values, and the settings
// and selections that are refused without touching the document.
#include <gtest/gtest.h>

#include "elements/discovery.hpp"
#include "extensions/test_swatches.hpp"
#include "host/document.hpp"
#include "render_test_support.hpp"
#include "svg/tags.hpp"

namespace velunda {
namespace {

using render_test::run_command;

// Wraps a body in a 200 mm page whose viewBox is also 200 wide, so one user unit is one
// millimetre, and places it inside the single layer "layer1" that layer_children reads back.
std::string design(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
         "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
         "xmlns:velunda='http://velunda.org/namespace' "
         "width='200mm' height='200mm' viewBox='0 0 200 200'>"
         "<g id='layer1' inkscape:groupmode='layer' inkscape:label='Layer'>" +
         body + "</g></svg>";
}

// A stroked open path whose points span 0..10 across and 0..4 down, so its bounding box is 10 x 4
// at the origin; the grid offsets in the first test are derived from that size.
const std::string STROKE = "<path id='p' style='fill:none;stroke:#000000' d='M 0,0 L 10,0 L 10,4'/>";

// Registers the velunda namespace before each parse, and each test starts from its own freshly
// loaded document.
std::unique_ptr<host::Document> load(const std::string& body) {
  register_velunda_namespace();
  return host::Document::load_string(design(body));
}

// What the layer holds, in document order.
std::vector<host::Element> layer_children(host::Document& doc) {
  return doc.get_element_by_id("layer1").child_list();
}

// Three columns and two rows give six copies. The value climbs by 0.25 from 2.0 along a row and
// continues on the next row. Each copy moves by the element's size plus the spacing of 5 (10 + 5 =
// 15 across, 4 + 5 = 9 down).
TEST(TestSwatches, GridStepsTheValueRowByRowAndReplacesTheOriginal) {
  auto doc = load(STROKE);
  gui::SwatchSettings settings{.parameter = "Running Stitch Length mm", .start_value = 2.0, .step = 0.25,
                               .columns = 3, .rows = 2, .spacing = 5.0};
  auto choices = TestSwatches::stroke_choices();
  // A nullopt result means the swatches were made. The display name "Running Stitch Length mm"
  // from the stroke choices is written as the running_stitch_length_mm attribute. The final
  // nullopt passes no list of known parameter names.
  ASSERT_EQ(TestSwatches::make_swatches({doc->get_element_by_id("p")}, settings, choices, std::nullopt), std::nullopt);
  // Once its copies exist, the original element is gone from the document.
  EXPECT_FALSE(doc->get_element_by_id("p"));
  auto copies = layer_children(*doc);
  ASSERT_EQ(copies.size(), 6u);
  const char* values[] = {"2.0", "2.25", "2.5", "2.75", "3.0", "3.25"};
  // The path is 10 x 4: steps of 15 across and 9 down.
  const double offsets[][2] = {{0, 0}, {15, 0}, {30, 0}, {0, 9}, {15, 9}, {30, 9}};
  for (std::size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(copies[i].get("velunda:running_stitch_length_mm"), values[i]);
    host::BoundingBox box = copies[i].bounding_box();
    EXPECT_NEAR(box.left(), offsets[i][0], 1e-9);
    EXPECT_NEAR(box.top(), offsets[i][1], 1e-9);
    // Every copy gets a new id; none keeps the original's "p".
    EXPECT_NE(copies[i].id(), "p");
  }
}

// Each selected object gets its own two-column row, and the value restarts at 1.0 for each one.
// Copies follow selection order, so the path's copies come first and the group's copies follow.
// Spacing 0 and empty choices are accepted, and the prefixed name is used as given.
TEST(TestSwatches, EachObjectStartsAgainAndGroupsPassTheValueToTheirShapes) {
  auto doc = load(STROKE +
                  "<g id='g' transform='translate(0,50)'><path id='a' style='fill:red' d='M 0,0 H 5 V 5 Z'/>"
                  "<text id='t'>x</text><g id='inner'><circle id='c' style='fill:red' r='2'/></g></g>");
  gui::SwatchSettings settings{.parameter = "velunda:staggers", .start_value = 1.0, .step = 1.0, .columns = 2,
                               .rows = 1, .spacing = 0.0};
  ASSERT_EQ(TestSwatches::make_swatches({doc->get_element_by_id("p"), doc->get_element_by_id("g")}, settings, {},
                                        std::nullopt),
            std::nullopt);
  auto copies = layer_children(*doc);
  ASSERT_EQ(copies.size(), 4u);
  EXPECT_EQ(copies[0].get("velunda:staggers"), "1.0");
  EXPECT_EQ(copies[1].get("velunda:staggers"), "2.0");
  // Copies 2 and 3 are the group's. The value is not set on the group itself, the text or the
  // nested group. It is set only on the path and on the circle inside, and the circle sits one
  // group deeper.
  for (std::size_t i : {2u, 3u}) {
    host::Element group = copies[i];
    ASSERT_TRUE(group.is(host::Tag::Group));
    EXPECT_FALSE(group.has("velunda:staggers"));
    std::string expected = i == 2 ? "1.0" : "2.0";
    int shapes = 0;
    for (host::Element e : group.descendants()) {
      if (e.is(host::Tag::Path) || e.is(host::Tag::Circle)) {
        EXPECT_EQ(e.get("velunda:staggers"), expected);
        ++shapes;
      } else {
        EXPECT_FALSE(e.has("velunda:staggers")) << e.tag_name();
      }
    }
    EXPECT_EQ(shapes, 2);
  }
}

// The prefix and surrounding blanks are stripped, and a display name from the fill choices maps
// back to its attribute name.
TEST(TestSwatches, TypedParameterNamesWithOrWithoutPrefixWriteTheSameAttribute) {
  auto choices = TestSwatches::fill_choices();
  EXPECT_EQ(TestSwatches::parameter_name("velunda:staggers", choices), "staggers");
  EXPECT_EQ(TestSwatches::parameter_name(" staggers ", choices), "staggers");
  EXPECT_EQ(TestSwatches::parameter_name("Staggers (Auto Fill, Fuided Fill", choices), "staggers");
  EXPECT_EQ(TestSwatches::parameter_name("Angle (Auto Fill)", choices), "angle");
}

// Each case sets only the named fields and takes the other SwatchSettings defaults. 100 x 100 is
// refused as 10000 copies even though each count alone is within 1..100, and a NaN step is refused
// as not a number.
TEST(TestSwatches, RefusedSettingsLeaveTheDocumentAsItWas) {
  struct Case {
    const char* name;
    gui::SwatchSettings settings;
    const char* message_part;
  } cases[] = {
      {"unknown parameter", {.parameter = "no_such_parameter"}, "no parameter named \"no_such_parameter\""},
      {"empty parameter", {.parameter = "  "}, "choose the parameter"},
      {"broken name", {.parameter = "a b<c"}, "no parameter named"},
      {"no columns", {.parameter = "repeats", .columns = 0}, "between 1 and 100"},
      {"no rows", {.parameter = "repeats", .rows = 0}, "between 1 and 100"},
      {"ten thousand", {.parameter = "repeats", .columns = 100, .rows = 100}, "10000 copies"},
      {"not a number", {.parameter = "repeats", .step = std::nan("")}, "numbers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh document, and its serialised text is compared before and after the
    // call, so a refusal must leave no partial copies behind.
    auto doc = load(STROKE);
    const std::string before = doc->to_string();
    // With a known list given, "no_such_parameter" is found neither there nor among the stroke
    // choices.
    std::vector<std::string> known{"repeats", "running_stitch_length_mm"};
    auto refusal = TestSwatches::make_swatches({doc->get_element_by_id("p")}, c.settings,
                                               TestSwatches::stroke_choices(), known);
    // A refusal comes back as a message string, so a filled optional means nothing was made.
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find(c.message_part), std::string::npos) << *refusal;
    EXPECT_EQ(doc->to_string(), before);
  }
}

// Four paths are loaded: a stroke, a filled and stroked path, another stroke, and a satin. Each
// choice set is added once, in the order its kind first appears, so the repeated stroke adds
// nothing and the total is 15 + 17 + 22 = 54.
TEST(TestSwatches, ChoicesFollowTheElementTypesInTheirOrderOnce) {
  auto doc = load("<path id='s' style='fill:none;stroke:#000' d='M 0,0 L 10,0'/>"
                  "<path id='f' style='fill:red;stroke:#000' d='M 0,10 H 10 V 20 Z'/>"
                  "<path id='s2' style='fill:none;stroke:#000' d='M 0,30 L 10,30'/>"
                  "<path id='sat' style='fill:none;stroke:#000' velunda:satin_column='true' "
                  "d='M 0,40 L 10,40 M 0,45 L 10,45'/>");
  // Converts every node under the root into the element list that parameter_choices sorts by kind.
  ElementList elements = nodes_to_elements(iterate_nodes(doc->root()));
  auto choices = TestSwatches::parameter_choices(elements);
  const auto& stroke = TestSwatches::stroke_choices();
  const auto& fill = TestSwatches::fill_choices();
  const auto& satin = TestSwatches::satin_choices();
  ASSERT_EQ(choices.size(), stroke.size() + fill.size() + satin.size());
  // Stroke first; the filled and stroked path adds the fills, not the
  // strokes a second time.
  EXPECT_EQ(choices[0].id, stroke[0].id);
  EXPECT_EQ(choices[stroke.size()].name, fill[0].name);
  EXPECT_EQ(choices[stroke.size() + fill.size()].name, satin[0].name);
  // The set sizes are pinned here, so adding or dropping a choice changes these counts as well as
  // the offsets checked above.
  EXPECT_EQ(stroke.size(), 15u);
  EXPECT_EQ(fill.size(), 17u);
  EXPECT_EQ(satin.size(), 22u);
}

TEST(TestSwatches, CommandExplainsEmptyAndUnsuitableSelections) {
  // Without any --id the selection is empty. Nothing goes to standard output, and the only message
  // asks for a selection.
  auto empty = run_command<TestSwatches>(design(STROKE), {});
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "Please select one or more elements.\n");

  // A lone text element is selected but can't be used. The message explains that first and still
  // ends with the request to select elements.
  auto text = run_command<TestSwatches>(design("<text id='t' x='5' y='5'>Hi</text>"), {"--id=t"});
  EXPECT_EQ(text.out, "");
  EXPECT_NE(text.err.find("doesn't know how to work with any of the objects you've selected"), std::string::npos);
  EXPECT_TRUE(text.err.ends_with("Please select one or more elements.\n")) << text.err;
}

}  // namespace
}  // namespace velunda
