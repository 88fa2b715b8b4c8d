// The parameter editor's model without a display: element types per node,
// tabs and their families, toggles, differing values, touched-only writes,
// typed-value checks, presets and the preview's rendering and undo.
#include "gui/params/params_model.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "gui/params/params_preview.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"
#include "utils/paths.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {
namespace {

namespace fs = std::filesystem;

// Wraps body in an svg root that declares every namespace the tests' attributes use. The 100 mm
// page with viewBox 0 0 100 100 makes one user unit one millimetre. The velunda namespace is
// registered before the document is parsed.
std::unique_ptr<host::Document> svg_document(const std::string& body) {
  register_velunda_namespace();
  return host::Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
      "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
      "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' "
      "xmlns:velunda='http://velunda.org/namespace' width='100mm' height='100mm' viewBox='0 0 100 100'>" +
      body + "</svg>");
}

// Three subpaths, filled and stroked: fill, satin column and stroke.
const char* BOTH =
    "<path id='both' style='fill:#ff0000;stroke:#0000ff' d='M 10,10 L 60,10 M 10,20 L 60,20 M 30,5 L 30,25'/>";

// Makes its own user directory from the process id and the test name, so parallel runs and
// separate tests never share a settings file.
class ParamsModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_dir_ = fs::temp_directory_path() / ("velunda_params_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(user_dir_);
    fs::create_directories(user_dir_);
    // The override and the reloaded settings send everything the model writes into this scratch
    // folder.
    set_user_dir_override(user_dir_);
    global_settings().reload(user_dir_ / "settings.json");
    global_settings().set("cache_size", 0);
  }
  void TearDown() override {
    // Clearing the override before the folder is removed returns later code to the normal user
    // directory.
    set_user_dir_override({});
    fs::remove_all(user_dir_);
  }

  static std::vector<host::Element> all(host::Document& document, std::initializer_list<const char*> ids) {
    std::vector<host::Element> nodes;
    for (const char* id : ids) nodes.push_back(document.get_element_by_id(id));
    return nodes;
  }
  // Looks a tab up by element type and tab name. A missing tab fails the expectation and gives
  // index 0, so the test carries on instead of crashing.
  static std::size_t tab_of(const ParamsModel& model, const std::string& type, const std::string& name) {
    auto index = model.find_tab(type, name);
    EXPECT_TRUE(index.has_value()) << type << " / " << name;
    return index.value_or(0);
  }
  // Collects the velunda: attribute names of a node, which is where apply_all writes. The tests
  // use it to prove nothing else was written.
  static std::set<std::string> velunda_attributes(host::Element node) {
    std::set<std::string> names;
    for (const auto& [name, value] : node.attributes()) {
      if (name.starts_with("velunda:")) names.insert(name);
    }
    return names;
  }

  fs::path user_dir_;
};

TEST_F(ParamsModelTest, ElementTypesOfEachKindOfNode) {
  auto document = svg_document(
      "<defs><path id='shape' d='M 0,0 L 5,5'/></defs>"
      "<path id='fill' style='fill:red' d='M 0,0 L 10,0 L 10,10 Z'/>"
      "<path id='plain' d='M 0,0 L 10,0 L 10,10 Z'/>"
      "<path id='stroke' style='fill:none;stroke:blue' d='M 0,0 L 10,0'/>"
      "<path id='rails' style='fill:none;stroke:blue' d='M 0,0 L 10,0 M 0,5 L 10,5'/>"
      "<path id='invisible' style='fill:red;fill-opacity:0' d='M 0,0 L 10,0 L 10,10 Z'/>"
      "<path id='nothing' style='fill:none' d='M 0,0 L 10,0 L 10,10 Z'/>"
      "<path id='empty' style='fill:red' d=''/>"
      "<path id='connector' style='fill:none;stroke:black' inkscape:connection-start='#fill' d='M 0,0 L 9,9'/>"
      "<text id='text'>A</text>"
      "<use id='clone' xlink:href='#fill'/>");
  // The expected element types, by id. "plain" has no style and still fills. Two stroke-only
  // subpaths ("rails") allow both satin and stroke. A zero fill-opacity, fill:none without a
  // stroke, an empty d, a connector and text all give no type. The use element gives the clone
  // type, and the path inside defs is not tested.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"fill", {FILL_TYPE}},
      {"plain", {FILL_TYPE}},  // the fill defaults to black
      {"stroke", {STROKE_TYPE}},
      {"rails", {SATIN_TYPE, STROKE_TYPE}},
      {"invisible", {}},
      {"nothing", {}},
      {"empty", {}},
      {"connector", {}},
      {"text", {}},
      {"clone", {CLONE_TYPE}},
  };
  for (const auto& [id, expected] : cases) {
    EXPECT_EQ(editor_element_types(document->get_element_by_id(id)), expected) << id;
  }
}

TEST_F(ParamsModelTest, FilledAndStrokedPathGivesThreeFamiliesWithPairedToggles) {
  auto document = svg_document(BOTH);
  ParamsModel model(all(*document, {"both"}));
  const std::size_t stroke = tab_of(model, STROKE_TYPE, "Stroke");
  const std::size_t satin = tab_of(model, SATIN_TYPE, "Satin Column");
  const std::size_t fill = tab_of(model, FILL_TYPE, "FillStitch");
  // Switched-on families first, in descending order of their names; the
  // satin family (switched off) last.
  EXPECT_EQ(stroke, 0u);
  EXPECT_LT(fill, satin);
  EXPECT_EQ(model.tab(model.size() - 1).element_type, SATIN_TYPE);
  // Every tab that is not a main tab has a parent with a smaller index, so a parent always comes
  // before its sub-tabs.
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (!model.tab(i).is_main()) {
      EXPECT_LT(*model.tab(i).parent, i);
    }
  }

  EXPECT_TRUE(model.tab(stroke).toggle_checked);
  EXPECT_FALSE(model.tab(satin).toggle_checked);
  // The stroke and satin toggles are paired both ways: each lists the other, and the description
  // says so.
  EXPECT_EQ(model.tab(stroke).paired, std::vector<std::size_t>{satin});
  EXPECT_EQ(model.tab(satin).paired, std::vector<std::size_t>{stroke});
  EXPECT_NE(model.description(stroke).find("Enabling this tab will disable Satin Column and vice-versa."),
            std::string::npos);

  // Switching on the custom satin column switches off the running stitch.
  model.set_toggle(satin, true);
  EXPECT_FALSE(model.tab(stroke).toggle_checked);
  EXPECT_EQ(model.get_values(stroke), (std::vector<std::pair<std::string, std::string>>{{"satin_column", "true"}}));
  const auto satin_values = model.get_values(satin);
  ASSERT_FALSE(satin_values.empty());
  EXPECT_EQ(satin_values.front(), (std::pair<std::string, std::string>{"satin_column", "true"}));
  // And back.
  model.set_toggle(stroke, true);
  EXPECT_FALSE(model.tab(satin).toggle_checked);
}

TEST_F(ParamsModelTest, DescriptionCountsObjectsAndDependentTabs) {
  auto document = svg_document(BOTH);
  ParamsModel model(all(*document, {"both"}));
  const std::size_t fill = tab_of(model, FILL_TYPE, "FillStitch");
  const std::size_t satin = tab_of(model, SATIN_TYPE, "Satin Column");
  // The fill tab has one dependent (its underlay), so its description uses the singular wording
  // without a count.
  ASSERT_EQ(model.tab(fill).dependents.size(), 1u);
  EXPECT_EQ(model.description(fill),
            "These settings will be applied to 1 object.\n \u2022 Disabling this tab will disable the following tab.");
  ASSERT_EQ(model.tab(satin).dependents.size(), 3u);
  // The satin tab has three dependents, so the plural wording with the count is used.
  EXPECT_NE(model.description(satin).find("Disabling this tab will disable the following 3 tabs."), std::string::npos);
}

TEST_F(ParamsModelTest, DifferingValuesAreOfferedAndNotWrittenUntilTouched) {
  auto document = svg_document(
      "<path id='a' style='fill:red' velunda:row_spacing_mm='0.25' d='M 0,0 L 40,0 L 40,40 Z'/>"
      "<path id='b' style='fill:red' velunda:row_spacing_mm='0.4' d='M 50,0 L 90,0 L 90,40 Z'/>");
  ParamsModel model(all(*document, {"a", "b"}));
  const std::size_t fill = tab_of(model, FILL_TYPE, "FillStitch");
  const ParamInput& spacing = model.tab(fill).inputs.at("row_spacing_mm");
  // The two objects store 0.25 and 0.4. The input is marked as differing, its value is left empty,
  // and both stored values are offered as choices.
  EXPECT_TRUE(spacing.differs);
  EXPECT_EQ(spacing.value, "");
  EXPECT_EQ(spacing.choices, (std::vector<std::string>{"0.25", "0.4"}));
  EXPECT_NE(model.description(fill).find("These settings will be applied to 2 objects."), std::string::npos);
  EXPECT_NE(model.description(fill).find("Some settings had different values across objects."), std::string::npos);

  // Applying without touching the input leaves each object's own value. Node a gets no velunda
  // attribute other than the one it already had.
  model.apply_all();
  EXPECT_EQ(document->get_element_by_id("a").get("velunda:row_spacing_mm"), "0.25");
  EXPECT_EQ(document->get_element_by_id("b").get("velunda:row_spacing_mm"), "0.4");
  EXPECT_EQ(velunda_attributes(document->get_element_by_id("a")), std::set<std::string>{"velunda:row_spacing_mm"});

  // The surrounding spaces are trimmed before writing, and the edited value goes to both objects.
  model.set_input(fill, "row_spacing_mm", " 0.3 ");
  model.apply_all();
  EXPECT_EQ(document->get_element_by_id("a").get("velunda:row_spacing_mm"), "0.3");
  EXPECT_EQ(document->get_element_by_id("b").get("velunda:row_spacing_mm"), "0.3");
}

TEST_F(ParamsModelTest, ApplyWithoutChangesWritesNothing) {
  auto document = svg_document(std::string(BOTH) +
                               "<path id='line' style='fill:none;stroke:black' d='M 0,50 L 90,50'/>"
                               "<path id='rails' velunda:satin_column='true' style='fill:none;stroke:black' "
                               "d='M 0,70 L 90,70 M 0,75 L 90,75'/>"
                               "<path id='area' style='fill:green' d='M 0,60 L 40,60 L 40,90 Z'/>");
  ParamsModel model(all(*document, {"both", "line", "rails", "area"}));
  // Nothing has been edited, so no tab reports values to write.
  for (std::size_t i = 0; i < model.size(); ++i) {
    EXPECT_TRUE(model.get_values(i).empty()) << model.tab(i).name;
  }
  model.apply_all();
  for (const char* id : {"both", "line", "area"}) {
    EXPECT_TRUE(velunda_attributes(document->get_element_by_id(id)).empty()) << id;
  }
  // The existing satin_column on "rails" is left as it was; no new attributes are added to it.
  EXPECT_EQ(velunda_attributes(document->get_element_by_id("rails")), std::set<std::string>{"velunda:satin_column"});
  EXPECT_EQ(document->get_element_by_id("rails").get("velunda:satin_column"), "true");

  // Editing a stroke parameter writes that parameter, not the element type.
  auto single = svg_document("<path id='line' style='fill:none;stroke:black' d='M 0,50 L 90,50'/>");
  ParamsModel one(all(*single, {"line"}));
  // Editing one stroke parameter writes only that attribute; the element type is not written
  // alongside it.
  one.set_input(tab_of(one, STROKE_TYPE, "Stroke"), "running_stitch_length_mm", "2");
  one.apply_all();
  EXPECT_EQ(velunda_attributes(single->get_element_by_id("line")),
            std::set<std::string>{"velunda:running_stitch_length_mm"});
}

TEST_F(ParamsModelTest, SwitchingOffTheFillSwitchesOffItsUnderlay) {
  auto document = svg_document("<path id='a' style='fill:red' d='M 0,0 L 40,0 L 40,40 Z'/>");
  ParamsModel model(all(*document, {"a"}));
  const std::size_t fill = tab_of(model, FILL_TYPE, "FillStitch");
  const std::size_t underlay = tab_of(model, FILL_TYPE, "Fill Underlay");
  ASSERT_TRUE(model.tab(underlay).toggle);
  model.set_toggle(underlay, true);
  // Switching the fill off forces its underlay off and makes the underlay toggle unclickable. The
  // underlay then writes only fill_underlay = "false".
  model.set_toggle(fill, false);
  EXPECT_FALSE(model.tab(underlay).toggle_checked);
  EXPECT_FALSE(model.tab(underlay).toggle_clickable);
  EXPECT_EQ(model.get_values(underlay),
            (std::vector<std::pair<std::string, std::string>>{{"fill_underlay", "false"}}));
  // A switched-off tab writes its toggle alone, whatever else was edited.
  model.set_input(fill, "row_spacing_mm", "0.3");
  // The row spacing edited on the switched-off fill tab is not written; only auto_fill = "false"
  // is.
  EXPECT_EQ(model.get_values(fill), (std::vector<std::pair<std::string, std::string>>{{"auto_fill", "false"}}));
  model.set_toggle(fill, true);
  // Switching the fill back on makes the underlay toggle clickable again.
  EXPECT_TRUE(model.tab(underlay).toggle_clickable);
}

TEST_F(ParamsModelTest, MethodChoiceShowsItsRowsAndBooleansEnableOthers) {
  auto document = svg_document("<path id='l' style='fill:none;stroke:black' d='M 0,0 L 90,0'/>");
  ParamsModel model(all(*document, {"l"}));
  const std::size_t stroke = tab_of(model, STROKE_TYPE, "Stroke");
  const ParamsTab& tab = model.tab(stroke);
  const Param& line_count = *tab.find_param("line_count");
  const Param& length = *tab.find_param("running_stitch_length_mm");
  const Param& jitter = *tab.find_param("random_stitch_length_jitter_percent");
  EXPECT_EQ(tab.inputs.at("stroke_method").value, "running_stitch");
  // With running_stitch chosen, the length row is shown and line_count is hidden.
  EXPECT_FALSE(model.param_visible(stroke, line_count));
  EXPECT_TRUE(model.param_visible(stroke, length));
  // The jitter row stays disabled until enable_random_stitch_length is "true".
  EXPECT_FALSE(model.param_enabled(stroke, jitter));
  model.set_input(stroke, "enable_random_stitch_length", "true");
  EXPECT_TRUE(model.param_enabled(stroke, jitter));
  // ripple_stitch shows line_count, and zigzag_stitch hides the running stitch length.
  model.set_input(stroke, "stroke_method", "ripple_stitch");
  EXPECT_TRUE(model.param_visible(stroke, line_count));
  model.set_input(stroke, "stroke_method", "zigzag_stitch");
  EXPECT_FALSE(model.param_visible(stroke, length));
  // An unknown stored method shows the default option.
  auto odd = svg_document("<path id='l' style='fill:none;stroke:black' velunda:stroke_method='spiral' d='M 0,0 L 9,0'/>");
  ParamsModel odd_model(all(*odd, {"l"}));
  // The unknown stored method "spiral" is shown as the default option, running_stitch.
  EXPECT_EQ(odd_model.tab(tab_of(odd_model, STROKE_TYPE, "Stroke")).inputs.at("stroke_method").value,
            "running_stitch");
}

TEST_F(ParamsModelTest, TypedValuesAreChecked) {
  const Param length{.name = "running_stitch_length_mm", .description = "", .type = "float"};
  const Param repeats{.name = "repeats", .description = "", .type = "int"};
  const Param position{.name = "running_stitch_position", .description = "", .type = "float"};
  const Param seed{.name = "random_seed", .description = "", .type = "random_seed"};
  // A true flag means value_error returns nullopt. Empty text and text with spaces around a number
  // pass. Units, nan, an overflowing 1e999 and a negative length fail. repeats must be a whole
  // number of at least 1, and the position may go up to 100 but not 150. A random_seed accepts any
  // text.
  const std::vector<std::tuple<const Param*, std::string, bool>> cases = {
      {&length, "1.5", true},      {&length, " 2 ", true},     {&length, "", true},
      {&length, "abc", false},     {&length, "1.5mm", false},  {&length, "nan", false},
      {&length, "1e999", false},   {&length, "-1", false},     {&repeats, "3", true},
      {&repeats, "2.5", false},    {&repeats, "0", false},     {&position, "100", true},
      {&position, "150", false},   {&seed, "anything", true},
  };
  for (const auto& [param, text, ok] : cases) {
    EXPECT_EQ(!value_error(*param, text).has_value(), ok) << param->name << " = '" << text << "'";
  }
  // The rejection messages name the lower limit, or quote the text that is not a number.
  EXPECT_EQ(value_error(repeats, "0").value_or(""), "The smallest value allowed is 1.");
  EXPECT_EQ(value_error(length, "abc").value_or(""), "\"abc\" is not a number.");
}

TEST_F(ParamsModelTest, UnparsableValuesAreNeverWritten) {
  auto document = svg_document("<path id='l' style='fill:none;stroke:black' d='M 0,0 L 90,0'/>");
  ParamsModel model(all(*document, {"l"}));
  const std::size_t stroke = tab_of(model, STROKE_TYPE, "Stroke");
  model.set_input(stroke, "running_stitch_length_mm", "two");
  model.set_input(stroke, "repeats", "0");
  model.set_input(stroke, "running_stitch_tolerance_mm", "0.3");
  const auto invalid = model.invalid_inputs();
  // Only "two" and "0" are invalid; the tolerance value 0.3 passes.
  ASSERT_EQ(invalid.size(), 2u);
  // apply_all skips the invalid inputs but still writes the valid tolerance on the same tab.
  model.apply_all();
  host::Element node = document->get_element_by_id("l");
  EXPECT_FALSE(node.has("velunda:running_stitch_length_mm"));
  EXPECT_FALSE(node.has("velunda:repeats"));
  EXPECT_EQ(node.get("velunda:running_stitch_tolerance_mm"), "0.3");
}

TEST_F(ParamsModelTest, RerollGivesEachObjectItsOwnSeed) {
  std::string body;
  for (int i = 0; i < 5; ++i) {
    body += "<path id='p" + std::to_string(i) + "' style='fill:none;stroke:black' d='M 0," + std::to_string(i * 10) +
            " L 90," + std::to_string(i * 10) + "'/>";
  }
  auto document = svg_document(body);
  ParamsModel model(all(*document, {"p0", "p1", "p2", "p3", "p4"}));
  const std::size_t stroke = tab_of(model, STROKE_TYPE, "Stroke");
  // With several objects, reroll writes a new seed straight onto each node and returns the seeds
  // in node order.
  const std::vector<std::string> seeds = model.reroll(stroke, 42);
  ASSERT_EQ(seeds.size(), 5u);
  std::set<std::string> stored;
  for (int i = 0; i < 5; ++i) {
    const std::string seed = document->get_element_by_id("p" + std::to_string(i)).get("velunda:random_seed", "");
    EXPECT_EQ(seed, seeds[i]);
    const long long value = std::stoll(seed);
    EXPECT_GE(value, 0);
    // Each seed is a whole number from 0 to 99,999,999, and the set size of 5 below shows that no
    // two objects share one.
    EXPECT_LE(value, 99'999'999);
    stored.insert(seed);
  }
  EXPECT_EQ(stored.size(), 5u);

  // With one object the seed goes into the input.
  auto single = svg_document("<path id='l' style='fill:none;stroke:black' d='M 0,0 L 90,0'/>");
  ParamsModel one(all(*single, {"l"}));
  const std::size_t tab = tab_of(one, STROKE_TYPE, "Stroke");
  // With a single object, reroll puts the seed into the input and marks it changed, but does not
  // write it to the node.
  const auto seed = one.reroll(tab, 7);
  EXPECT_EQ(one.tab(tab).inputs.at("random_seed").value, seed.at(0));
  EXPECT_TRUE(one.tab(tab).changed.count("random_seed"));
  EXPECT_FALSE(single->get_element_by_id("l").has("velunda:random_seed"));
}

TEST_F(ParamsModelTest, PresetsCarryTheShownFamily) {
  auto document = svg_document(BOTH);
  ParamsModel model(all(*document, {"both"}));
  const std::size_t stroke = tab_of(model, STROKE_TYPE, "Stroke");
  model.set_input(stroke, "running_stitch_length_mm", "3.5");
  model.set_input(stroke, "stroke_method", "zigzag_stitch");
  // The preset for the stroke tab holds its family: the edited stroke inputs, its toggle value
  // satin_column = "false", and the paired Satin Column entry. It does not include the unrelated
  // FillStitch family.
  const nlohmann::json data = model.get_preset_data(stroke);
  EXPECT_EQ(data.at("Stroke").at("running_stitch_length_mm"), "3.5");
  EXPECT_EQ(data.at("Stroke").at("satin_column"), "false");
  EXPECT_TRUE(data.contains("Satin Column"));
  EXPECT_FALSE(data.contains("FillStitch"));

  auto other = svg_document(BOTH);
  ParamsModel target(all(*other, {"both"}));
  // Applying the preset to a fresh copy restores both inputs and the toggle states: stroke
  // checked, satin unchecked.
  target.apply_preset_data(data);
  const std::size_t target_stroke = tab_of(target, STROKE_TYPE, "Stroke");
  EXPECT_EQ(target.tab(target_stroke).inputs.at("running_stitch_length_mm").value, "3.5");
  EXPECT_EQ(target.tab(target_stroke).inputs.at("stroke_method").value, "zigzag_stitch");
  EXPECT_TRUE(target.tab(target_stroke).toggle_checked);
  EXPECT_FALSE(target.tab(tab_of(target, SATIN_TYPE, "Satin Column")).toggle_checked);
}

TEST_F(ParamsModelTest, PreviewRendersTheEditAndIsUndoneBeforeApplying) {
  auto document = svg_document(
      "<path id='l' style='fill:none;stroke:#ff0000' d='M 0,0 L 90,0'/>"
      "<path id='a' style='fill:#00ff00' d='M 0,10 L 40,10 L 40,40 L 0,40 Z'/>");
  ParamsModel model(all(*document, {"l", "a"}));
  const std::size_t stroke = tab_of(model, STROKE_TYPE, "Stroke");
  AttributeJournal journal;
  PreviewMemo memo;
  // The same journal and memo are used for every preview. The journal records each attribute the
  // preview writes, so restore can undo them. The two paths have different colours, which gives
  // two colour blocks.
  auto before = render_preview(make_preview_snapshot(model, 3, 0.1), journal, &memo);
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->color_blocks.size(), 2u);

  model.set_input(stroke, "running_stitch_length_mm", "0.5");
  auto after = render_preview(make_preview_snapshot(model, 3, 0.1), journal, &memo);
  ASSERT_TRUE(after.has_value());
  // A 90 mm line at 0.5 mm stitch length needs about 180 stitches, which is well over 50 more than
  // before the edit.
  EXPECT_GT(after->num_stitches(), before->num_stitches() + 50);
  host::Element line = document->get_element_by_id("l");
  // While the preview is shown, the edited value sits on the node itself.
  EXPECT_EQ(line.get("velunda:running_stitch_length_mm"), "0.5");

  // restore removes the previewed length and the toggle attribute, leaving the node as it was
  // before the preview.
  journal.restore();
  EXPECT_FALSE(line.has("velunda:running_stitch_length_mm"));
  EXPECT_FALSE(line.has("velunda:satin_column"));
}

TEST_F(ParamsModelTest, HundredsOfObjectsBuildQuickly) {
  std::string body;
  for (int i = 0; i < 400; ++i) {
    const std::string y = std::to_string(i % 90);
    // i % 3 gives three row spacings. std::to_string writes them as "0.200000", "0.300000" and
    // "0.400000", so the 400 objects share exactly three distinct stored values.
    body += "<path id='p" + std::to_string(i) + "' style='fill:#00ff00;stroke:#000000' velunda:row_spacing_mm='" +
            std::to_string(0.2 + (i % 3) * 0.1) + "' d='M 0," + y + " L 40," + y + " L 40," + y + ".5 Z'/>";
  }
  auto document = svg_document(body);
  std::vector<host::Element> nodes;
  for (int i = 0; i < 400; ++i) nodes.push_back(document->get_element_by_id("p" + std::to_string(i)));
  ParamsModel model(nodes);
  const std::size_t fill = tab_of(model, FILL_TYPE, "FillStitch");
  // All 400 objects land in one FillStitch tab, and the differing row spacing offers its three
  // values as choices.
  EXPECT_EQ(model.tab(fill).nodes.size(), 400u);
  EXPECT_EQ(model.tab(fill).inputs.at("row_spacing_mm").choices.size(), 3u);
}

}  // namespace
}  // namespace velunda::gui
