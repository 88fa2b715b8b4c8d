// The satin_multicolor command run with its colours as options: the copy
// groups it writes after each satin, their stripes, removing the original,
// and the input it refuses.
#include <gtest/gtest.h>

#include <set>

#include "extensions/satin_multicolor.hpp"
#include "satin_tools_support.hpp"

using namespace velunda;
using namespace satin_tools_test;

namespace {

// A straight satin 60 px long and 16 px wide with one rung.
std::string satin_path(const std::string& id, double y = 0) {
  // The rails lie at y and y+16 from x=0 to x=60. The single rung at x=10 reaches 4 px beyond each
  // rail. std::to_string writes six decimals, for example "40.000000", which path data accepts.
  const std::string a = std::to_string(y), b = std::to_string(y + 16);
  return "<path id='" + id + "' d='M 0," + a + " L 60," + a + " M 0," + b + " L 60," + b + " M 10," +
         std::to_string(y - 4) + " L 10," + std::to_string(y + 20) +
         "' style='stroke:#123456;fill:none' velunda:satin_column='true' velunda:zigzag_underlay='true'/>";
}

// The layer is left open, and each caller closes it with "</g>" after its paths.
const std::string LAYER_OPEN = "<g id='layer1' inkscape:groupmode='layer'>";
// This is a plain stroke with no satin attribute. The refusal test selects it on its own as
// something that cannot be converted.
const std::string STROKE = "<path id='line' d='M 0,80 L 60,80' style='stroke:#000000;fill:none'/>";

// Groups are found by their label, not by id, so this also works after the original satin has been
// removed.
std::vector<host::Element> copy_groups(const host::Document& document) {
  return document.xpath("//svg:g[@inkscape:label='Multicolor Satin Group']");
}

std::optional<std::string> attribute(host::Element node, const std::string& name) { return node.get(name); }

TEST(SatinMulticolorCommand, ColoursFromOptionsBecomeCopiesAfterTheSatin) {
  // The colour list mixes spaces and upper case on purpose. The copies are expected to carry the
  // trimmed, lower-case forms listed in colours below.
  auto r = run_command<SatinMulticolor>(LAYER_OPEN + satin_path("s") + STROKE + "</g>",
                                        {"--id=s", "--colors=#ff0000, #00FF00,#0000ff", "--random-seed=7"});
  ASSERT_TRUE(r.document) << r.messages;
  EXPECT_EQ(r.messages, "");
  host::Element satin = r.document->get_element_by_id("s");
  ASSERT_TRUE(satin);  // kept by default
  auto groups = copy_groups(*r.document);
  ASSERT_EQ(groups.size(), 1u);
  // Right after the satin in its parent.
  EXPECT_EQ(groups[0].parent(), satin.parent());
  // Being at index + 1 under the same parent places the group directly after the satin, so it is
  // stitched right after it.
  EXPECT_EQ(groups[0].index(), satin.index() + 1);

  std::vector<host::Element> copies;
  for (host::Element child : groups[0].children()) copies.push_back(child);
  ASSERT_EQ(copies.size(), 3u);
  const char* colours[] = {"#ff0000", "#00ff00", "#0000ff"};
  // The set starts with "s", so a copy that reused the satin's own id would also fail the insert.
  std::set<std::string> ids = {"s"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(copies[i].style().get("stroke"), std::optional<std::string>(colours[i]));
    EXPECT_EQ(attribute(copies[i], "velunda:random_seed"), std::optional<std::string>("7"));
    ASSERT_TRUE(copies[i].id());
    EXPECT_TRUE(ids.insert(*copies[i].id()).second) << "duplicate id " << *copies[i].id();
  }
  // Three equal thirds: the middle one is pulled in from both sides.
  EXPECT_EQ(attribute(copies[1], "velunda:swap_satin_rails"), std::optional<std::string>("True"));
  // Only the first copy keeps the underlay.
  EXPECT_EQ(attribute(copies[0], "velunda:zigzag_underlay"), std::optional<std::string>("true"));
  // Only the first copy keeps the underlay; the last one has it set to "False".
  EXPECT_EQ(attribute(copies[2], "velunda:zigzag_underlay"), std::optional<std::string>("False"));

  // The copies stitch in their three colours, each within its band.
  StitchPlan plan = stitch_plan_of(*r.document, "//svg:g[@inkscape:label='Multicolor Satin Group']/svg:path");
  // There are three blocks, one for each colour copy, in document order.
  ASSERT_EQ(plan.size(), 3u);
  // These sentinels are wider than any coordinate in the document, so the first stitch of each
  // block replaces them.
  double low = 1e9, high = -1e9;
  std::size_t index = 0;
  for (const auto& block : plan) {
    double block_low = 1e9, block_high = -1e9;
    for (const auto& stitch : block.stitches) {
      block_low = std::min(block_low, stitch.y);
      block_high = std::max(block_high, stitch.y);
    }
    // A third of 16 px, with a little for the zig-zag's ends (the first
    // copy's underlay spans the whole column).
    if (index++ > 0) {
      EXPECT_LT(block_high - block_low, 16.0 / 3 + 1.0);
    }
    low = std::min(low, block_low);
    high = std::max(high, block_high);
  }
  // Taken together, the stitches must still reach both rails, at y=0 and y=16, within 1 px.
  EXPECT_NEAR(low, 0, 1.0);
  EXPECT_NEAR(high, 16, 1.0);
}

// The widths 30 and 50 plus a margin of 20 add up to 100. The left and right overflows, 2 and 3,
// should land on the first and the second copy respectively.
TEST(SatinMulticolorCommand, VaryingWidthsAndMarginsAndRemovingTheOriginal) {
  auto r = run_command<SatinMulticolor>(
      LAYER_OPEN + satin_path("s") + satin_path("t", 40) + "</g>",
      {"--id=s", "--id=t", "--colors=#ff0000,#00ff00", "--equidistant=false", "--widths=30,50", "--margins=20",
       "--overflow-left=2", "--overflow-right=3", "--pull-compensation-mm=0.2", "--random-seed=1",
       "--keep-original=false"});
  ASSERT_TRUE(r.document) << r.messages;
  // With --keep-original=false, both selected satins are removed, not only the first one.
  EXPECT_FALSE(r.document->get_element_by_id("s"));
  EXPECT_FALSE(r.document->get_element_by_id("t"));
  auto groups = copy_groups(*r.document);
  // There is one copy group for each selected satin.
  ASSERT_EQ(groups.size(), 2u);
  for (host::Element group : groups) {
    std::vector<host::Element> copies;
    for (host::Element child : group.children()) copies.push_back(child);
    ASSERT_EQ(copies.size(), 2u);
    // The compensation -70 is 100 − 30 for the first stripe, and -50 is 100 − 50 for the second.
    // The overflows show up as the second value: "0 -2" on the first copy and "0 3" on the second.
    EXPECT_EQ(attribute(copies[0], "velunda:pull_compensation_percent"), std::optional<std::string>("-70 0"));
    EXPECT_EQ(attribute(copies[0], "velunda:random_width_increase_percent"), std::optional<std::string>("20 0"));
    EXPECT_EQ(attribute(copies[0], "velunda:random_width_decrease_percent"), std::optional<std::string>("0 -2"));
    EXPECT_EQ(attribute(copies[1], "velunda:pull_compensation_percent"), std::optional<std::string>("-50 0"));
    EXPECT_EQ(attribute(copies[1], "velunda:random_width_increase_percent"), std::optional<std::string>("0 3"));
    EXPECT_EQ(attribute(copies[1], "velunda:random_width_decrease_percent"), std::optional<std::string>("-20 0"));
    // The millimetre compensation option is passed on unchanged as an attribute.
    EXPECT_EQ(attribute(copies[1], "velunda:pull_compensation_mm"), std::optional<std::string>("0.2"));
  }
  // The stitch plan is not empty, so the copies with varying widths and margins can actually be
  // stitched.
  EXPECT_GT(stitch_plan_of(*r.document, "//svg:g[@inkscape:label='Multicolor Satin Group']/svg:path").num_stitches(),
            0u);
}

TEST(SatinMulticolorCommand, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
    // usage_error marks the cases where run_command caught an exception and recorded status 1. An
    // empty selection only reports a message and returns status 0.
    bool usage_error;
  } cases[] = {
      // Nothing convertible selected.
      {{"--id=line", "--colors=#ff0000"}, "Please select at least one satin column.", false},
      {{"--id=s", "--colors=#ff0000,notacolour"}, "\"notacolour\" is not a colour", true},
      {{"--id=s", "--colors=#ff0000,#00ff00", "--equidistant=false", "--widths=50"}, "one width for each colour", true},
      {{"--id=s", "--colors=#ff0000,#00ff00", "--equidistant=false", "--widths=50,120"}, "from 0 to 100", true},
      {{"--id=s", "--colors=#ff0000", "--overflow-left=-1"}, "--overflow-left", true},
  };
  for (const auto& c : cases) {
    auto r = run_command<SatinMulticolor>(LAYER_OPEN + satin_path("s") + STROKE + "</g>", c.args);
    // The expected text only has to appear somewhere in the messages, so extra wording around it
    // does not fail the test.
    EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
    EXPECT_EQ(r.status, c.usage_error ? 1 : 0) << c.message;
    // The document is not written, or written unchanged.
    if (r.document) {
      EXPECT_TRUE(copy_groups(*r.document).empty()) << c.message;
    }
  }
}

}  // namespace

namespace {

TEST(SatinMulticolorCommand, PreviewRoundsReplaceTheirCopiesAndReportCopiesThatCannotBeStitched) {
  register_velunda_namespace();
  // The "bad" satin has two rails that are single points, at (0,60) and (0,70), so it has no
  // length to stitch.
  auto document = host::Document::load_string(
      HEAD + LAYER_OPEN + satin_path("s") +
      "<path id='bad' d='M 0,60 L 0,60 M 0,70 L 0,70' style='stroke:#000000;fill:none' velunda:satin_column='true'/></g></svg>");
  std::vector<host::Element> satins = {document->get_element_by_id("s"), document->get_element_by_id("bad")};
  SatinMulticolorSettings settings;
  settings.random_seed = "3";
  settings.stripes = {{"#ff0000", 0, 0}, {"#0000ff", 0, 0}};
  apply_equidistant_widths(settings);
  std::vector<host::Element> groups;
  // The same groups vector is passed to all three rounds. The checks below expect each round to
  // replace the previous copies, leaving one group per satin and not three.
  for (int round = 0; round < 3; ++round) SatinMulticolor::update_satin_elements(satins, settings, groups);
  EXPECT_EQ(groups.size(), 2u);
  EXPECT_EQ(copy_groups(*document).size(), 2u);

  std::vector<std::string> warnings;
  auto plan = SatinMulticolor::stitch_copies(groups, 3.0, 0.1, warnings);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->size(), 2u);  // the good satin's two stripes
  // The two warnings come from the bad satin's two copies; the good satin's copies still yield two
  // blocks.
  EXPECT_EQ(warnings.size(), 2u);  // one for each copy of the satin without length

  // Nothing at all to stitch: no plan, and the reasons.
  std::vector<host::Element> bad_only = {groups[1]};
  warnings.clear();
  // With only copies that cannot be stitched, the optional comes back empty, but the warnings
  // still give the reasons.
  EXPECT_FALSE(SatinMulticolor::stitch_copies(bad_only, 3.0, 0.1, warnings));
  EXPECT_FALSE(warnings.empty());
}

}  // namespace
