// Clone element: resolved copies on tiny documents, fill angles turned with
// the clone, nested clones, clones of groups, and clones that would never
// end or point nowhere. The document must come back unchanged every time.
#include "elements/clone.hpp"

#include "commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "elements/discovery.hpp"
#include "elements/fill_stitch.hpp"
#include "elements/stroke.hpp"
#include "exceptions.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"
#include "utils/cache.hpp"
#include "utils/paths.hpp"
#include "utils/settings.hpp"

namespace velunda {
namespace {

// Registers the velunda namespace, then parses the body inside a 200 by 200 root whose viewBox
// matches its size. One user unit is therefore one px, and expected stitch coordinates equal
// drawing coordinates.
std::unique_ptr<host::Document> load(const std::string& body) {
  register_velunda_namespace();
  return host::Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
      "xmlns:velunda='http://velunda.org/namespace' "
      "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' width='200' height='200' "
      "viewBox='0 0 200 200'>" +
      body + "</svg>");
}

// A closed rectangle from (10,10) to (50,40), 40 wide and 30 high, large enough for many fill
// rows.
const std::string RECT = "d='M 10,10 H 50 V 40 H 10 Z'";
// A fill with no stroke, so the path is sewn as a FillStitch and not as a stroke.
const std::string BLUE_FILL = "style='fill:#0000ff;stroke:none'";

// Each test gets its own user directory with the stitch cache turned off,
// so copies are stitched every time.
class CloneTest : public ::testing::Test {
 protected:
  // The directory is named only by process id, so every test reuses the same path; TearDown
  // removes it. cache_size 0 is written and reloaded before any embroider call, so stitches are
  // always computed, never read from an earlier test's cache.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("velunda-clone-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "settings.json") << "{\"cache_size\": 0}";
    set_user_dir_override(dir_);
    global_settings().reload(dir_ / "settings.json");
  }
  // The override is cleared before the directory is removed, so nothing later resolves the user
  // directory to a deleted path.
  void TearDown() override {
    set_user_dir_override({});
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

// Flattens all groups into one ordered list, so comparisons check both positions and sewing order.
std::vector<Point> positions(const std::vector<StitchGroup>& groups) {
  std::vector<Point> out;
  for (const auto& g : groups) {
    for (const auto& s : g.stitches) out.push_back(s.position());
  }
  return out;
}

// The clone's x and y act as a translate inside its transform, so the real copy uses
// rotate(30,30,25) followed by translate(60,5). Both are compared stitch by stitch within 1e-6.
TEST_F(CloneTest, RotatedCloneOfFillStitchesLikeRotatedRealCopy) {
  // Rotating by +30 degrees turns the rows with the shape: a real copy needs
  // the fill angle -30 to look the same.
  auto doc = load("<path id='f' " + RECT + " " + BLUE_FILL +
                  "/>"
                  "<use id='c' xlink:href='#f' transform='rotate(30,30,25)' x='60' y='5'/>"
                  "<path id='r' " + RECT + " " + BLUE_FILL +
                  " transform='rotate(30,30,25) translate(60,5)' velunda:angle='-30'/>");
  // A serialised snapshot, compared afterwards to prove the temporary copy that resolving inserts
  // has been taken out again.
  const std::string before = doc->to_string();
  Clone clone(doc->get_element_by_id("c"));
  FillStitch real(doc->get_element_by_id("r"));
  auto cloned = positions(clone.embroider(nullptr, nullptr));
  auto expected = positions(real.embroider(nullptr, nullptr));
  // Requiring more than 20 stitches keeps the comparison from passing on two empty or trivial
  // results.
  ASSERT_GT(expected.size(), 20u);
  ASSERT_EQ(cloned.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(cloned[i].x, expected[i].x, 1e-6) << i;
    EXPECT_NEAR(cloned[i].y, expected[i].y, 1e-6) << i;
  }
  EXPECT_EQ(doc->to_string(), before) << "the copy must be removed after stitching";
}

// A clone's x and y are user units like every coordinate of the drawing,
// also in a millimetre document (where a bare 5 is 5 mm, not 5 px), and a
// length with a unit is that length in the user space (1 user unit = 1 px).
TEST_F(CloneTest, PlacementAttributesAreUserUnits) {
  // Needed here because this test builds its document directly instead of through load.
  register_velunda_namespace();
  struct Case {
    const char* x;
    const char* y;
    const char* transform;
  };
  // In this millimetre document a bare 60 stays 60 user units. 6.35mm is converted as px: 6.35 /
  // 25.4 × 96 = 24, so translate(24,0).
  const Case cases[] = {{"60", "5", "translate(60,5)"}, {"6.35mm", "0", "translate(24,0)"}};
  for (const Case& c : cases) {
    auto doc = host::Document::load_string(
        std::string("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                    "width='200mm' height='200mm' viewBox='0 0 200 200'><path id='f' ") +
        RECT + " " + BLUE_FILL + "/><use id='c' xlink:href='#f' x='" + c.x + "' y='" + c.y + "'/><path id='r' " +
        RECT + " " + BLUE_FILL + " transform='" + c.transform + "'/></svg>");
    auto cloned = positions(Clone(doc->get_element_by_id("c")).embroider(nullptr, nullptr));
    auto expected = positions(FillStitch(doc->get_element_by_id("r")).embroider(nullptr, nullptr));
    ASSERT_GT(expected.size(), 20u) << c.x;
    ASSERT_EQ(cloned.size(), expected.size()) << c.x;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(cloned[i].x, expected[i].x, 1e-6) << c.x << " stitch " << i;
      EXPECT_NEAR(cloned[i].y, expected[i].y, 1e-6) << c.x << " stitch " << i;
    }
  }
}

// A clone without its own angle turns the source's angle 0 by its rotation: rotate(90) gives -90.
// A clone angle of 30 is used as given, and flip_angle negates the result (30 to -30, -90 to 90).
// A translation leaves 0. A stroke-only source gets no angle attribute. The copy never keeps the
// source id, and the test removes the resolved copies itself.
TEST_F(CloneTest, FillAnglesFollowTheClone) {
  struct Case {
    std::string clone_attributes;
    std::string source_style;
    std::optional<std::string> angle;
  } cases[] = {
      {"transform='rotate(90)'", BLUE_FILL, "-90"},
      {"transform='rotate(90)' velunda:angle='30'", BLUE_FILL, "30"},
      {"transform='rotate(90)' velunda:angle='30' velunda:flip_angle='true'", BLUE_FILL, "-30"},
      {"transform='rotate(90)' velunda:flip_angle='true'", BLUE_FILL, "90"},
      {"transform='translate(5,5)'", BLUE_FILL, "0"},
      {"transform='rotate(90)'", "style='fill:none;stroke:#000000'", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clone_attributes + " / " + c.source_style);
    auto doc = load("<path id='f' " + RECT + " " + c.source_style + "/><use id='c' xlink:href='#f' " +
                    c.clone_attributes + "/>");
    Clone clone(doc->get_element_by_id("c"));
    auto resolved = clone.resolve_clone();
    ASSERT_FALSE(resolved.empty());
    EXPECT_EQ(resolved.front().get("velunda:angle"), c.angle);
    EXPECT_NE(resolved.front().get("id"), std::optional<std::string>("f"));
    for (auto node : resolved) node.remove();
  }
}

// The source angle minus the clone's rotation: 10 − 90 = −80.
TEST_F(CloneTest, CloneOfSourceWithOwnAngleTurnsIt) {
  // A fill angle of 10 in a clone rotated by 90 becomes -80.
  auto doc = load("<path id='f' " + RECT + " " + BLUE_FILL +
                  " velunda:angle='10'/><use id='c' xlink:href='#f' transform='rotate(90)'/>");
  Clone clone(doc->get_element_by_id("c"));
  auto resolved = clone.resolve_clone();
  EXPECT_EQ(resolved.front().get("velunda:angle"), std::optional<std::string>("-80"));
  for (auto node : resolved) node.remove();
}

// velunda:clone='false' switches resolving off entirely, so nothing is sewn.
TEST_F(CloneTest, DisabledCloneGivesNoStitches) {
  auto doc = load("<path id='f' " + RECT + " " + BLUE_FILL +
                  "/><use id='c' xlink:href='#f' velunda:clone='false'/>");
  Clone clone(doc->get_element_by_id("c"));
  EXPECT_TRUE(clone.embroider(nullptr, nullptr).empty());
}

// Group members keep their order and colours and are shifted by x=100, y=50. Path a starts at
// (0,0), which becomes (100,50). Path b ends at (10,20), which becomes (110,70). first_stitch
// reflects the resolved copy, not the source.
TEST_F(CloneTest, CloneOfGroupSewsItsElementsInOrderAtTheClonesPlace) {
  auto doc = load(
      "<g id='g'>"
      "<path id='a' d='M 0,0 H 10' style='fill:none;stroke:#ff0000'/>"
      "<path id='b' d='M 0,20 H 10' style='fill:none;stroke:#00ff00'/>"
      "</g>"
      "<use id='c' xlink:href='#g' x='100' y='50'/>");
  const std::string before = doc->to_string();
  Clone clone(doc->get_element_by_id("c"));
  auto groups = clone.embroider(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].color->to_hex_str(), "#FF0000");
  EXPECT_EQ(groups[1].color->to_hex_str(), "#00FF00");
  EXPECT_NEAR(groups[0].stitches.front().x, 100.0, 1e-9);
  EXPECT_NEAR(groups[0].stitches.front().y, 50.0, 1e-9);
  EXPECT_NEAR(groups[1].stitches.back().x, 110.0, 1e-9);
  EXPECT_NEAR(groups[1].stitches.back().y, 70.0, 1e-9);
  ASSERT_TRUE(clone.first_stitch().has_value());
  EXPECT_NEAR(clone.first_stitch()->x, 100.0, 1e-9);
  EXPECT_EQ(doc->to_string(), before);
}

// Offsets add up across levels: inner x=20 and outer y=30 move (0,0) to (20,30) and (10,0) to
// (30,30).
TEST_F(CloneTest, CloneOfCloneResolvesBothLevels) {
  auto doc = load(
      "<path id='a' d='M 0,0 H 10' style='fill:none;stroke:#ff0000'/>"
      "<use id='inner' xlink:href='#a' x='20'/>"
      "<use id='outer' xlink:href='#inner' y='30'/>");
  const std::string before = doc->to_string();
  Clone clone(doc->get_element_by_id("outer"));
  auto groups = clone.embroider(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_NEAR(groups[0].stitches.front().x, 20.0, 1e-9);
  EXPECT_NEAR(groups[0].stitches.front().y, 30.0, 1e-9);
  EXPECT_NEAR(groups[0].stitches.back().x, 30.0, 1e-9);
  EXPECT_EQ(doc->to_string(), before);
}

// The source inside defs is not sewn on its own, so discovery yields the clone only, with exactly
// one validation warning. The stroke colour missing on the source comes from the clone's style.
TEST_F(CloneTest, DiscoveryMakesClonesAndStyleComesFromTheClone) {
  // The source has no stroke colour of its own: it takes the clone's.
  auto doc = load(
      "<defs><path id='a' d='M 0,0 H 10' style='fill:none'/></defs>"
      "<use id='c' xlink:href='#a' style='stroke:#123456'/>");
  auto elements = nodes_to_elements(iterate_nodes(doc->root()));
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(elements[0]->type_name(), "Clone");
  EXPECT_EQ(elements[0]->validation_warnings().size(), 1u);
  auto groups = elements[0]->embroider(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].color->to_hex_str(), "#123456");
}

// Each body loops back to the clone c, directly, through its own group, through another clone, or
// through a group member. The error starts with the clone id as "c: " and says it refers to
// itself. Even after the throw the document is unchanged and no first stitch is recorded.
TEST_F(CloneTest, ClonesThatNeverEndStopWithAMessage) {
  const char* cases[] = {
      // a clone of itself
      "<use id='c' xlink:href='#c'/>",
      // a clone of the group that holds it
      "<g id='g'><path d='M 0,0 H 10' style='stroke:#000000;fill:none'/><use id='c' xlink:href='#g' x='5'/></g>",
      // two clones of each other
      "<use id='c' xlink:href='#d'/><use id='d' xlink:href='#c' x='5'/>",
      // a clone of a group whose member clones that group, reached through another clone
      "<g id='g'><path d='M 0,0 H 10' style='stroke:#000000;fill:none'/><use id='e' xlink:href='#g'/></g>"
      "<use id='c' xlink:href='#g' x='50'/>",
  };
  for (const char* body : cases) {
    SCOPED_TRACE(body);
    auto doc = load(body);
    const std::string before = doc->to_string();
    Clone clone(doc->get_element_by_id("c"));
    try {
      clone.embroider(nullptr, nullptr);
      FAIL() << "a clone that never ends must stop";
    } catch (const VelundaException& e) {
      std::string text = e.what();
      EXPECT_EQ(text.rfind("c: ", 0), 0u) << text;
      EXPECT_NE(text.find("refers to itself"), std::string::npos) << text;
    }
    EXPECT_EQ(doc->to_string(), before);
    EXPECT_FALSE(clone.first_stitch().has_value());
  }
}

// A clone of a missing id is not a clone and makes no elements. Inside a cloned group the broken
// clone d is skipped, and the path there is still sewn, shifted by x=20.
TEST_F(CloneTest, CloneOfMissingIdIsNoElementAndNoCrash) {
  auto doc = load(
      "<use id='c' xlink:href='#nowhere'/>"
      "<g id='g'><use id='d' xlink:href='#gone'/><path d='M 0,0 H 10' style='stroke:#000000;fill:none'/></g>"
      "<use id='e' xlink:href='#g' x='20'/>");
  EXPECT_FALSE(is_clone(doc->get_element_by_id("c")));
  EXPECT_TRUE(node_to_elements(doc->get_element_by_id("c")).empty());
  // A broken clone inside a cloned group is skipped; the rest is sewn.
  Clone clone(doc->get_element_by_id("e"));
  auto groups = clone.embroider(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_NEAR(groups[0].stitches.front().x, 20.0, 1e-9);
}

// The two clones differ only by x='5', so the key must include the placement, or d would reuse c's
// cached stitches.
TEST_F(CloneTest, CacheKeyFollowsThePlacement) {
  auto doc = load("<path id='f' " + RECT + " " + BLUE_FILL +
                  "/><use id='c' xlink:href='#f'/><use id='d' xlink:href='#f' x='5'/>");
  Clone c(doc->get_element_by_id("c"));
  Clone d(doc->get_element_by_id("d"));
  EXPECT_NE(c.get_cache_key(std::nullopt, nullptr), d.get_cache_key(std::nullopt, nullptr));
}

// The clone's own three parameters come first, in this order, before any shared ones. By default
// cloning is on and no fill angle is set.
TEST_F(CloneTest, ParametersAreTheCloneOnesFollowedByTheShared) {
  auto doc = load("<path id='f' " + RECT + "/><use id='c' xlink:href='#f'/>");
  Clone clone(doc->get_element_by_id("c"));
  auto params = clone.get_params();
  ASSERT_GE(params.size(), 3u);
  EXPECT_EQ(params[0].name, "clone");
  EXPECT_EQ(params[1].name, "angle");
  EXPECT_EQ(params[2].name, "flip_angle");
  EXPECT_TRUE(clone.clone_enabled());
  EXPECT_FALSE(clone.clone_fill_angle().has_value());
}

}  // namespace
}  // namespace velunda

namespace velunda {
namespace {

// A symbol is placed like a group at the clone's x and y: (0,0) moves to (5,7) and (10,0) to
// (15,7).
TEST_F(CloneTest, CloneOfSymbolPlacesItsChildren) {
  auto doc = load(
      "<defs><symbol id='s'><path d='M 0,0 H 10' style='fill:none;stroke:#ff0000'/></symbol></defs>"
      "<use id='c' xlink:href='#s' x='5' y='7'/>");
  const std::string before = doc->to_string();
  Clone clone(doc->get_element_by_id("c"));
  auto groups = clone.embroider(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_NEAR(groups[0].stitches.front().x, 5.0, 1e-9);
  EXPECT_NEAR(groups[0].stitches.front().y, 7.0, 1e-9);
  EXPECT_NEAR(groups[0].stitches.back().x, 15.0, 1e-9);
  EXPECT_EQ(doc->to_string(), before);
}

// Each case gives the symbol and use attributes and the box the stitches must fill. For
// page_viewport, with no width or height the viewport is the 200 by 200 page. preserveAspectRatio
// none scales the 10 by 10 viewBox by 20, so the 10 by 20 outline becomes 200 by 400.
struct SymbolCase {
  const char* name;
  const char* symbol_attributes;  // viewBox, preserveAspectRatio ...
  const char* use_attributes;
  double min_x, min_y, max_x, max_y;  // of the stitches
};

// Reuses CloneTest's per-test user directory and uncached settings for every parameter case.
class SymbolPlacement : public CloneTest, public ::testing::WithParamInterface<SymbolCase> {};

// The symbol holds the outline of its viewBox 0 0 10 20 as a stroke, so the
// stitches' box is where the viewBox lands.
TEST_P(SymbolPlacement, CloneLandsWhereTheEditorDrawsIt) {
  // The bounding box of all stitches is compared rather than each stitch, since the outline's
  // extent is exactly where the viewBox lands.
  const SymbolCase& c = GetParam();
  auto doc = load(std::string("<defs><symbol id='s' ") + c.symbol_attributes +
                  "><path d='M 0,0 H 10 V 20 H 0 Z' style='fill:none;stroke:#ff0000'/></symbol></defs>"
                  "<use id='c' xlink:href='#s' " +
                  c.use_attributes + "/>");
  const std::string before = doc->to_string();
  Clone clone(doc->get_element_by_id("c"));
  const auto points = positions(clone.embroider(nullptr, nullptr));
  ASSERT_FALSE(points.empty()) << c.name;
  double min_x = 1e9, min_y = 1e9, max_x = -1e9, max_y = -1e9;
  for (const Point& p : points) {
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  EXPECT_NEAR(min_x, c.min_x, 1e-6) << c.name;
  EXPECT_NEAR(min_y, c.min_y, 1e-6) << c.name;
  EXPECT_NEAR(max_x, c.max_x, 1e-6) << c.name;
  EXPECT_NEAR(max_y, c.max_y, 1e-6) << c.name;
  EXPECT_EQ(doc->to_string(), before) << c.name;
}

// Worked cases. In centred_viewbox, x,y equal the viewBox minimum, so the shift is zero and
// translate(50,50) gives 50..60 and 50..70. In scaled, 10×20 goes into 30×60, a factor of 3, plus
// x=100. meet_centres uses a factor of min(2,1)=1 and centres the spare width 10, offset 5.
// none_stretches scales x by 2 and y by 1. slice_max uses a factor of max(2,1)=2, making 20×40
// aligned to the bottom, so y starts at 20−40=−20.
INSTANTIATE_TEST_SUITE_P(
    ViewBoxes, SymbolPlacement,
    ::testing::Values(
        SymbolCase{"no_viewbox", "", "x='5' y='7'", 5, 7, 15, 27},
        // As Inkscape writes symbol clones: the viewBox centred on the
        // origin, the clone's x/y take it back, the transform places it.
        SymbolCase{"centred_viewbox", "viewBox='-5 -10 10 20'",
                   "x='-5' y='-10' width='10' height='20' transform='translate(50,50)'", 50, 50, 60, 70},
        SymbolCase{"scaled", "viewBox='0 0 10 20'", "x='100' width='30' height='60'", 100, 0, 130, 60},
        SymbolCase{"meet_centres", "viewBox='0 0 10 20'", "width='20' height='20'", 5, 0, 15, 20},
        SymbolCase{"meet_min", "viewBox='0 0 10 20' preserveAspectRatio='xMinYMin'", "width='20' height='20'", 0, 0,
                   10, 20},
        SymbolCase{"none_stretches", "viewBox='0 0 10 20' preserveAspectRatio='none'", "width='20' height='20'", 0,
                   0, 20, 20},
        SymbolCase{"slice_max", "viewBox='0 0 10 20' preserveAspectRatio='xMaxYMax slice'",
                   "width='20' height='20'", 0, -20, 20, 20},
        // Without width and height the viewport is the whole page (200).
        SymbolCase{"page_viewport", "viewBox='0 0 10 10' preserveAspectRatio='none'", "", 0, 0, 200, 400}),
    [](const ::testing::TestParamInfo<SymbolCase>& info) { return std::string(info.param.name); });

// VELUNDA_SHARED_DIR is a build definition pointing at the shared fixtures. Only the horizontal
// extents are compared, within 0.5, because the clone and the reference are separately stitched
// fills, not stitch-for-stitch copies.
TEST_F(CloneTest, SymbolCloneOfTheSharedFixtureMatchesItsReference) {
  register_velunda_namespace();
  auto doc = host::Document::load_file(std::filesystem::path(VELUNDA_SHARED_DIR) / "fixtures" / "quality" /
                                       "symbol_viewbox_clone.svg");
  Clone clone(doc->get_element_by_id("clone1"));
  FillStitch reference(doc->get_element_by_id("ref"));
  auto cloned = positions(clone.embroider(nullptr, nullptr));
  auto expected = positions(reference.embroider(nullptr, nullptr));
  ASSERT_FALSE(cloned.empty());
  // The reference square is drawn 100 units to the right of the clone.
  double min_x = 1e9, max_x = -1e9, ref_min_x = 1e9, ref_max_x = -1e9;
  for (const Point& p : cloned) min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
  for (const Point& p : expected) ref_min_x = std::min(ref_min_x, p.x), ref_max_x = std::max(ref_max_x, p.x);
  EXPECT_NEAR(min_x, ref_min_x - 100, 0.5);
  EXPECT_NEAR(max_x, ref_max_x - 100, 0.5);
}

// Each level holds two clones of the level below, so g12 expands to 2^12 = 4096 copies of the
// path. Resolving must stop with a message mentioning copies and leave the document unchanged.
TEST_F(CloneTest, CloneThatMultipliesBeyondReasonStops) {
  // Each level clones the one below twice: 2^12 copies at the top.
  std::string body = "<g id='g0'><path d='M 0,0 H 10' style='fill:none;stroke:#ff0000'/></g>";
  for (int level = 1; level <= 12; ++level) {
    const std::string below = "#g" + std::to_string(level - 1);
    body += "<g id='g" + std::to_string(level) + "'><use xlink:href='" + below + "'/><use xlink:href='" + below +
            "' x='1'/></g>";
  }
  body += "<use id='c' xlink:href='#g12'/>";
  auto doc = load(body);
  const std::string before = doc->to_string();
  Clone clone(doc->get_element_by_id("c"));
  try {
    clone.embroider(nullptr, nullptr);
    FAIL() << "a clone of thousands of copies must stop";
  } catch (const VelundaException& e) {
    EXPECT_NE(std::string(e.what()).find("copies"), std::string::npos) << e.what();
  }
  EXPECT_EQ(doc->to_string(), before);
}

// The trim command is attached to the source, and the Element handle ends with its scope before
// the snapshot. The copy carries the command, so the last group trims after, and the command
// copies are removed with the stitched copy.
TEST_F(CloneTest, CommandsOfTheSourceActOnTheCopy) {
  auto doc = load("<path id='a' d='M 0,0 H 10' style='fill:none;stroke:#ff0000'/><use id='c' xlink:href='#a' y='40'/>");
  {
    host::Element source = doc->get_element_by_id("a");
    add_commands(source, geos::Geometry::line_string({{0, 0}, {10, 0}}), {"trim"});
  }
  const std::string before = doc->to_string();
  Clone clone(doc->get_element_by_id("c"));
  auto groups = clone.embroider(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_TRUE(groups.back().trim_after);
  EXPECT_NEAR(groups[0].stitches.front().y, 40.0, 1e-9);
  EXPECT_EQ(doc->to_string(), before) << "command copies are removed too";
}

}  // namespace
}  // namespace velunda
