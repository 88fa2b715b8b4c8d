// The stitch plan preview and its undo, run in-process on a multi-layer
// design: layer structure, every option, earlier previews, invalid modes
// and the raster mode through the installed Inkscape.
#include "extensions/stitch_plan_preview.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "commands.hpp"
#include "extensions/registry.hpp"
#include "extensions/stitch_plan_preview_undo.hpp"
#include "extensions/utils/inkscape.hpp"
#include "host/numbers.hpp"
#include "render_test_support.hpp"
#include "svg/rendering.hpp"
#include "utils/units.hpp"

using namespace velunda;
using namespace velunda::render_test;

namespace {

// Every preview test goes through this wrapper, so DESIGN is the default input. The assertions
// below rely on that design having layer1 and layer3 visible and layer2 hidden with display:none.
RunResult preview(std::vector<std::string> args, const std::string& svg = DESIGN) {
  return run_command<StitchPlanPreview>(svg, std::move(args));
}

// Dereferences r.document without checking it, so each caller asserts the document before looking
// anything up.
host::Element element(const RunResult& r, const char* id) {
  return r.document->get_element_by_id(id);
}

// Walks all descendants, not only children, and skips command symbols. Path counts and style
// checks therefore see only the drawn stitch runs.
std::vector<host::Element> stitch_paths(host::Element preview) {
  std::vector<host::Element> paths;
  for (host::Element e : preview.descendants()) {
    if (e.is(host::Tag::Path) && !is_command(e)) paths.push_back(e);
  }
  return paths;
}

// which throws CommandNotFound when the program is not on the path. Any other exception propagates
// and fails the test instead of skipping it.
bool inkscape_installed() {
  try {
    which("inkscape");
    return true;
  } catch (const CommandNotFound&) {
    return false;
  }
}

}  // namespace

// The ASSERTs come before the EXPECTs because each EXPECT dereferences the result of
// find_command_class.
TEST(StitchPlanPreview, IsRegisteredWithItsUndo) {
  ASSERT_TRUE(find_command_class("StitchPlanPreview"));
  EXPECT_EQ(find_command_class("StitchPlanPreview")->name, "stitch_plan_preview");
  ASSERT_TRUE(find_command_class("StitchPlanPreviewUndo"));
  EXPECT_EQ(find_command_class("StitchPlanPreviewUndo")->name, "stitch_plan_preview_undo");
}

TEST(StitchPlanPreview, DefaultsDrawLinesBesideThePage) {
  RunResult r = preview({});
  ASSERT_TRUE(r.document) << r.err;
  EXPECT_EQ(r.err, "");
  host::Element layer = element(r, STITCH_PLAN_LAYER_ID);
  ASSERT_TRUE(layer);
  // The preview layer is appended as the root's last child, so it is drawn above every layer of
  // the design.
  EXPECT_EQ(layer, r.document->root().last_child());
  EXPECT_TRUE(layer.is_layer());
  EXPECT_EQ(layer.label(), "Stitch Plan");
  // Moved to the side by the viewBox width.
  EXPECT_EQ(layer.get("transform"), "translate(100, 0)");
  // The layer records the visibility mode and the layers that were already invisible. Undo and a
  // later preview use these to put the design's layers back; layer2 is listed because the design
  // hides it.
  EXPECT_EQ(layer.get("velunda:layer_visibility"), "unchanged");
  EXPECT_EQ(layer.get("velunda:invisible_layers"), "layer2");
  // Insensitivity is off by default. The insensitive_not_moved_no_ignore case below turns it on.
  EXPECT_FALSE(layer.has("sodipodi:insensitive"));

  // The hidden layer's stroke is not stitched: one block per visible colour.
  host::Element red = element(r, "__color_block_0__");
  host::Element blue = element(r, "__color_block_1__");
  ASSERT_TRUE(red);
  ASSERT_TRUE(blue);
  // The absence of a third block confirms that there are exactly two.
  EXPECT_FALSE(element(r, "__color_block_2__"));
  // Labels count from 1 while ids count from 0, so block 0 is labelled "color block 1".
  EXPECT_EQ(red.label(), "color block 1");
  std::vector<host::Element> red_paths = stitch_paths(red);
  ASSERT_EQ(red_paths.size(), 1u);
  EXPECT_EQ(red_paths[0].get("velunda:stroke_method"), "manual_stitch");
  // This is a substring match on the serialised style, including the space after the colon. get
  // returns an optional that is dereferenced, so a missing style would fail here.
  EXPECT_NE(red_paths[0].get("style")->find("stroke: #FF0000;"), std::string::npos);
  EXPECT_NE(stitch_paths(blue)[0].get("style")->find("stroke: #0000FF;"), std::string::npos);
  // The red run ends where the stroke ends (60 mm, 40 mm in stitch pixels).
  std::string d = *red_paths[0].get("d");
  ASSERT_EQ(d.substr(0, 1), "M");
  // The number list is parsed from after the leading M and read as flat x,y pairs. For
  // [x0,y0,x1,y1] the loop checks (x0,y0) and (x1,y1); the bound i + 1 < size skips an unpaired
  // trailing number.
  std::optional<std::vector<double>> numbers = host::parse_number_list(d.substr(1));
  ASSERT_TRUE(numbers) << d;
  bool corner = false;
  for (std::size_t i = 0; i + 1 < numbers->size(); i += 2) {
    corner = corner || (std::abs((*numbers)[i] - 60 * PIXELS_PER_MM) < 1e-3 &&
                        std::abs((*numbers)[i + 1] - 40 * PIXELS_PER_MM) < 1e-3);
  }
  EXPECT_TRUE(corner) << d;

  // The preview is never embroidered, and the document's layers are intact.
  EXPECT_EQ(layer_commands(layer, "ignore_layer").size(), 1u);
  // In the default "unchanged" mode layer1 gets no style attribute at all, while layer2 keeps its
  // own display:none.
  EXPECT_EQ(element(r, "layer1").get("style"), std::nullopt);
  EXPECT_EQ(element(r, "layer2").get("style"), "display:none");
}

// name becomes the test-name suffix through the instantiation's name generator, so it must be a
// valid identifier. check receives both the whole result and the preview layer.
struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  std::function<void(const RunResult&, host::Element)> check;
};

class PreviewOptions : public testing::TestWithParam<OptionCase> {};

// Each case asserts that a document and a preview layer exist before handing them to its own
// checks.
TEST_P(PreviewOptions, Apply) {
  RunResult r = preview(GetParam().args);
  ASSERT_TRUE(r.document) << r.err;
  host::Element layer = element(r, STITCH_PLAN_LAYER_ID);
  ASSERT_TRUE(layer);
  GetParam().check(r, layer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewOptions,
    testing::Values(OptionCase{"hidden",
                               {"--layer-visibility=hidden"},
                               [](const RunResult& r, host::Element layer) {
                                 // Hidden mode hides every visible design layer but sets
                                 // display:inline on the preview, so the preview alone stays on
                                 // screen.
                                 EXPECT_EQ(element(r, "layer1").get("style"), "display:none");
                                 EXPECT_EQ(element(r, "layer3").get("style"), "display:none");
                                 EXPECT_EQ(layer.get("style"), "display:inline");
                                 EXPECT_EQ(layer.get("velunda:layer_visibility"), "hidden");
                               }},
                    OptionCase{"lower_opacity",
                               {"--layer-visibility=lower_opacity"},
                               [](const RunResult& r, host::Element layer) {
                                 // Dimming applies opacity 0.4 only to layers that were visible.
                                 // The hidden layer2 keeps display:none, and the preview carries
                                 // no style.
                                 EXPECT_EQ(element(r, "layer1").get("style"), "opacity:0.4");
                                 EXPECT_EQ(element(r, "layer3").get("style"), "opacity:0.4");
                                 EXPECT_EQ(element(r, "layer2").get("style"), "display:none");
                                 EXPECT_FALSE(layer.has("style"));
                               }},
                    OptionCase{"insensitive_not_moved_no_ignore",
                               {"--insensitive=true", "--move-to-side=false", "--ignore-layer=false"},
                               [](const RunResult&, host::Element layer) {
                                 // All three non-default options are set together: the layer is
                                 // locked, stays over the page with no transform, and gets no
                                 // ignore_layer command.
                                 EXPECT_EQ(layer.get("sodipodi:insensitive"), "true");
                                 EXPECT_FALSE(layer.has("transform"));
                                 EXPECT_TRUE(layer_commands(layer, "ignore_layer").empty());
                               }},
                    OptionCase{"needle_points",
                               {"--needle-points=true"},
                               [](const RunResult& r, host::Element layer) {
                                 // The marker definition must exist in the document, because every
                                 // stitch path refers to it at its start, middle and end nodes.
                                 ASSERT_TRUE(element(r, "velunda-needle-point-marker"));
                                 std::vector<host::Element> paths = stitch_paths(layer);
                                 ASSERT_FALSE(paths.empty());
                                 for (host::Element path : paths) {
                                   host::Style style = path.style();
                                   for (const char* p : {"marker-start", "marker-mid", "marker-end"}) {
                                     EXPECT_EQ(style.get(p), "url(#velunda-needle-point-marker)") << p;
                                   }
                                 }
                               }},
                    OptionCase{"attributes_instead_of_symbols",
                               {"--visual-commands=false"},
                               [](const RunResult&, host::Element layer) {
                                 // With visual commands off, no descendant of the preview may be a
                                 // command symbol.
                                 for (host::Element e : layer.descendants()) EXPECT_FALSE(is_command(e));
                               }},
                    OptionCase{"realistic_vector",
                               {"--render-mode=realistic-vector"},
                               [](const RunResult& r, host::Element layer) {
                                 // The filter is looked up by REALISTIC_FILTER_ID, but the styles
                                 // are matched against the literal id realistic-stitch-filter. The
                                 // constant and the literal have to agree.
                                 ASSERT_TRUE(element(r, REALISTIC_FILTER_ID));
                                 std::vector<host::Element> paths = stitch_paths(layer);
                                 // One path per stitch: many more than the two runs.
                                 EXPECT_GT(paths.size(), 20u);
                                 for (host::Element path : paths) {
                                   EXPECT_NE(
                                       path.get("style")->find("filter: url(#realistic-stitch-filter);"),
                                       std::string::npos);
                                 }
                                 // The realistic mode still adds exactly one ignore_layer command.
                                 EXPECT_EQ(layer_commands(layer, "ignore_layer").size(), 1u);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StitchPlanPreview, InvalidModesEndTheProcess) {
  struct Case {
    const char* mode;
    const char* message;
  } cases[] = {{"realistic-abc", "Invalid raster mode abc\n"},
               {"realistic-", "Invalid raster mode \n"},
               {"realistic-0", "Invalid raster mode 0\n"},
               {"fancy", "Invalid render mode fancy\n"}};
  for (const Case& c : cases) {
    RunResult r = preview({std::string("--render-mode=") + c.mode});
    // Each invalid mode ends the run with status 1, writes nothing to stdout, and writes exactly
    // one message line to stderr.
    EXPECT_EQ(r.exit_status, 1) << c.mode;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "") << c.mode;
  }
  // The number after realistic- becomes raster_dpi, so "realistic-600" gives 600.
  EXPECT_EQ(parse_render_mode("realistic-600").raster_dpi, 600);
  EXPECT_FALSE(parse_render_mode("simple").realistic);
}

TEST(StitchPlanPreview, EarlierPreviewIsReplacedOrKept) {
  // The first preview hides layers, so the second run has hidden layers to restore.
  RunResult first = preview({"--layer-visibility=hidden"});
  ASSERT_TRUE(first.document);

  // Overwriting restores the layers before drawing anew.
  RunResult again = preview({}, first.document->to_string());
  ASSERT_TRUE(again.document) << again.err;
  // Exactly one element keeps the preview id, so the old preview was removed rather than
  // duplicated.
  EXPECT_EQ(again.document->xpath("//*[@id='__velunda_stitch_plan__']").size(), 1u);
  // Restoring writes display:inline;opacity:1 explicitly instead of removing the style. Undo
  // writes the same two properties in the other order.
  EXPECT_EQ(element(again, "layer1").get("style"), "display:inline;opacity:1");
  EXPECT_EQ(element(again, "layer2").get("style"), "display:none");
  // There are four layers: the three design layers plus one preview.
  EXPECT_EQ(again.document->xpath("//svg:g[@inkscape:groupmode='layer']").size(), 4u);

  // Keeping it: it gets a new id, and the new preview's ids stay unique.
  RunResult kept = preview({"--overwrite=false"}, first.document->to_string());
  ASSERT_TRUE(kept.document) << kept.err;
  // The previews come back in document order: the kept old preview first, then the new one.
  std::vector<host::Element> previews = kept.document->xpath("//svg:g[@inkscape:label='Stitch Plan']");
  ASSERT_EQ(previews.size(), 2u);
  // rfind with position 0 is a prefix test. The old preview now has an id starting with
  // velunda_stitch_plan_.
  EXPECT_EQ(previews[0].id()->rfind("velunda_stitch_plan_", 0), 0u);
  EXPECT_EQ(previews[1].id(), STITCH_PLAN_LAYER_ID);
  // Only one __color_block_0__ remains, and it sits under the new preview. The kept preview's
  // blocks must therefore no longer carry that id.
  EXPECT_EQ(kept.document->xpath("//*[@id='__color_block_0__']").size(), 1u);
  EXPECT_EQ(element(kept, "__color_block_0__").parent(), previews[1]);
}

TEST(StitchPlanPreviewUndo, RestoresDimmedLayersAndKeepsHiddenOnes) {
  RunResult shown = preview({"--layer-visibility=lower_opacity"});
  ASSERT_TRUE(shown.document);
  // Undo reads the preview's own record from the serialised document, so it needs no arguments.
  RunResult undone = run_command<StitchPlanPreviewUndo>(shown.document->to_string(), {});
  ASSERT_TRUE(undone.document) << undone.err;
  // The undo removes the preview layer.
  EXPECT_FALSE(element(undone, STITCH_PLAN_LAYER_ID));
  // The dimmed layers are set back to opacity:1;display:inline, while the layer that was already
  // hidden stays hidden.
  EXPECT_EQ(element(undone, "layer1").get("style"), "opacity:1;display:inline");
  EXPECT_EQ(element(undone, "layer3").get("style"), "opacity:1;display:inline");
  EXPECT_EQ(element(undone, "layer2").get("style"), "display:none");

  // Without a preview nothing changes.
  RunResult nothing = run_command<StitchPlanPreviewUndo>(DESIGN, {});
  ASSERT_TRUE(nothing.document);
  // The hidden layer keeps its style, and layer1 gets no style attribute added.
  EXPECT_EQ(element(nothing, "layer2").get("style"), "display:none");
  EXPECT_FALSE(element(nothing, "layer1").has("style"));
}

TEST(StitchPlanPreview, NothingToStitchExplainsAndDrawsNothing) {
  // This document has only an empty group, so there is nothing to stitch.
  RunResult r = preview({}, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><g/></svg>");
  ASSERT_TRUE(r.document);
  // The explanation goes to stderr while a document is still written, and no preview layer is
  // added.
  EXPECT_NE(r.err.find("There are no objects in the entire document"), std::string::npos) << r.err;
  EXPECT_FALSE(element(r, STITCH_PLAN_LAYER_ID));
}

TEST(StitchPlanPreview, RasterModeEmbedsAPngThatTheNextPreviewRemoves) {
  // The raster mode renders through the Inkscape executable, so the test is skipped when it cannot
  // be found.
  if (!inkscape_installed()) GTEST_SKIP() << "inkscape is not installed";
  RunResult r = preview({"--render-mode=realistic-96", "--layer-visibility=hidden"});
  ASSERT_TRUE(r.document) << r.err;
  // In raster mode the preview id is carried by a single image element instead of a layer group.
  host::Element image = element(r, STITCH_PLAN_LAYER_ID);
  ASSERT_TRUE(image);
  EXPECT_TRUE(image.is(host::Tag::Image));
  EXPECT_EQ(image, r.document->root().last_child());
  EXPECT_EQ(image.label(), "Stitch Plan");
  // rfind with position 0 checks that the href begins with a base64 PNG data URI.
  EXPECT_EQ(image.get("xlink:href")->rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u);
  EXPECT_EQ(image.get("transform"), "translate(100, 0)");
  EXPECT_EQ(image.get("style"), "display:inline");
  EXPECT_EQ(image.get("velunda:layer_visibility"), "hidden");
  // The box of the stitches in user units (mm): the design spans 10-90 by
  // about 10-70, plus the drawn thread.
  double x = std::stod(*image.get("x")), y = std::stod(*image.get("y"));
  double width = std::stod(*image.get("width")), height = std::stod(*image.get("height"));
  // The tolerances allow 1 mm for the thread width drawn around the stitch box.
  EXPECT_NEAR(x, 10, 1.0);
  EXPECT_NEAR(y, 10, 1.0);
  EXPECT_NEAR(x + width, 90, 1.0);
  EXPECT_GT(height, 50);
  EXPECT_LT(height, 65);
  // No vector colour blocks are drawn alongside the image.
  EXPECT_FALSE(r.document->get_element_by_id("__color_block_0__"));

  // A later default preview removes the image entirely, draws a group in its place, and restores
  // layer1 as in the vector case.
  RunResult again = preview({}, r.document->to_string());
  ASSERT_TRUE(again.document) << again.err;
  EXPECT_EQ(again.document->xpath("//*[@id='__velunda_stitch_plan__']").size(), 1u);
  EXPECT_TRUE(element(again, STITCH_PLAN_LAYER_ID).is(host::Tag::Group));
  EXPECT_TRUE(again.document->xpath("//svg:image").empty());
  EXPECT_EQ(element(again, "layer1").get("style"), "display:inline;opacity:1");
}
