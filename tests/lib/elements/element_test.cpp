// The element base: typed parameter readings, writing, style, paths,
// lock stitches, validation messages and the embroider pipeline with the
// stitch cache.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "element_test_support.hpp"
#include "elements/stitch_group_io.hpp"
#include "exceptions.hpp"
#include "utils/cache.hpp"
#include "utils/paths.hpp"
#include "utils/settings.hpp"
#include "utils/units.hpp"

using namespace velunda;
using velunda::testing::PolylineElement;
using velunda::testing::svg_document;

namespace {

// Holds the document and the element together. doc is declared first, so it is destroyed after the
// element that points into it.
struct ParamDoc {
  std::unique_ptr<host::Document> doc;
  std::unique_ptr<PolylineElement> element;
  explicit ParamDoc(const std::string& attributes) {
    // The extra attributes are spliced into the path tag as given.
    doc = svg_document("<path id='p' d='M 0 0 L 10 0' style='stroke:red;fill:none' " + attributes + "/>");
    element = std::make_unique<PolylineElement>(doc->get_element_by_id("p"));
  }
};

}  // namespace

TEST(Params, BlankIsMissingAndUnparsableGivesTheDefault) {
  // Each attribute exercises one case: a blank value, an unparsable value, and a number padded
  // with spaces.
  ParamDoc d("velunda:angle='   ' velunda:row_spacing_mm='abc' velunda:max_stitch_length_mm=' 2 '");
  // A value that is only whitespace counts as missing.
  EXPECT_FALSE(d.element->get_param("angle").has_value());
  EXPECT_EQ(d.element->get_param("angle", std::string("x")), "x");
  // Parameters ending in _mm are converted to pixels. "abc" cannot be parsed, so the default 0.25
  // mm is used and converted.
  EXPECT_DOUBLE_EQ(*d.element->get_float_param("row_spacing_mm", 0.25), 0.25 * PIXELS_PER_MM);
  // The spaces around " 2 " are trimmed before parsing.
  EXPECT_DOUBLE_EQ(*d.element->get_float_param("max_stitch_length_mm"), 2 * PIXELS_PER_MM);
  // The literal equals 96 / 25.4 pixels per millimetre, the same conversion applied to an absent
  // parameter's default.
  EXPECT_DOUBLE_EQ(*d.element->get_float_param("running_stitch_length_mm", 2.5), 2.5 * 3.7795275590551185);
  // An absent parameter with no default has no value.
  EXPECT_FALSE(d.element->get_float_param("zigzag_width_mm").has_value());
}

TEST(Params, IntegersBooleansAndSplitValues) {
  ParamDoc d(
      "velunda:repeats='2.5' velunda:ties='3' velunda:flip='Yes' velunda:reverse='on' "
      "velunda:grid_size_mm='2' velunda:staggers='0.2' velunda:scale_axis='0.2 0.4 9' "
      "velunda:scale_start='0.2 wide' velunda:bean_stitch_repeats='1 0 2' velunda:skip_start='1 x'");
  // "2.5" is not an integer, so the default 7 is returned.
  EXPECT_EQ(d.element->get_int_param("repeats", 7), 7);
  EXPECT_EQ(d.element->get_int_param("ties", 0), 3);
  // Millimetre integers are converted too, then cut to an integer: 2 mm is about 7.56 px, which
  // becomes 7.
  EXPECT_EQ(d.element->get_int_param("grid_size_mm", 0), static_cast<long long>(2 * PIXELS_PER_MM));
  EXPECT_TRUE(*d.element->get_boolean_param("flip", false));
  // Only some truthy words count as true: "Yes" reads as true, while "on" reads as false even
  // against a true default.
  EXPECT_FALSE(*d.element->get_boolean_param("reverse", true));
  EXPECT_TRUE(*d.element->get_boolean_param("clockwise", true));
  // Without a default, an absent boolean has no value.
  EXPECT_FALSE(d.element->get_boolean_param("clockwise").has_value());
  auto pair = d.element->get_split_float_param("staggers", {1, 1});
  // A single value fills both halves of the pair.
  EXPECT_EQ(pair, std::make_pair(0.2, 0.2));
  // Only the first two of three values are used.
  EXPECT_EQ(d.element->get_split_float_param("scale_axis", {1, 1}), std::make_pair(0.2, 0.4));
  // One unparsable part rejects the whole pair and gives the default.
  EXPECT_EQ(d.element->get_split_float_param("scale_start", {1, 2}), std::make_pair(1.0, 2.0));
  EXPECT_EQ(d.element->get_multiple_int_param("bean_stitch_repeats"), (std::vector<long long>{1, 0, 2}));
  // In a list, the unparsable "x" drops out, and the "1" comes back as 0.
  EXPECT_EQ(d.element->get_multiple_int_param("skip_start"), (std::vector<long long>{0}));
}

TEST(Params, JsonAndWriting) {
  ParamDoc d("velunda:tartan='not json'");
  // Text that is not JSON reads as an empty object.
  EXPECT_TRUE(d.element->get_json_param("tartan").keys().empty());
  d.element->set_param("angle", 30.5);
  d.element->set_param("flip", true);
  d.element->set_param("repeats", 3);
  EXPECT_EQ(d.element->node.get("velunda:angle"), "30.5");
  // Booleans are written as "True".
  EXPECT_EQ(d.element->node.get("velunda:flip"), "True");
  EXPECT_EQ(d.element->node.get("velunda:repeats"), "3");
  // Only known parameter names can be written.
  EXPECT_THROW(d.element->set_param("not_a_parameter", 1), std::out_of_range);
  d.element->remove_param("angle");
  EXPECT_FALSE(d.element->node.has("velunda:angle"));
  // Removing a parameter that is not there is an error.
  EXPECT_THROW(d.element->remove_param("angle"), std::logic_error);
}

TEST(Params, ReadingsFollowWritesAndOnlyOurNamespaceCounts) {
  ParamDoc d("velunda:angle='10' velunda:repeats='2'");
  EXPECT_EQ(d.element->get_param("angle"), "10");
  d.element->set_param("angle", 20.0);
  // Reads after a write see the new value, not an earlier reading.
  EXPECT_DOUBLE_EQ(*d.element->get_float_param("angle"), 20.0);
  d.element->remove_param("angle");
  EXPECT_FALSE(d.element->get_param("angle").has_value());
  EXPECT_EQ(d.element->get_int_param("repeats", 0), 2);

  // The same prefix bound to another namespace is somebody else's data.
  ParamDoc foreign("xmlns:velunda='http://example.com/other' velunda:angle='5'");
  // The velunda prefix is rebound on the path to another URI, so its angle is not read as a
  // parameter.
  EXPECT_FALSE(foreign.element->get_param("angle").has_value());
}

TEST(Params, RandomSeedFallsBackToTheId) {
  ParamDoc with("velunda:random_seed=' seed '");
  // The seed is trimmed.
  EXPECT_EQ(with.element->random_seed(), "seed");
  ParamDoc without("");
  // Without a seed, the id p is used.
  EXPECT_EQ(without.element->random_seed(), "p");
}

TEST(Geometry, PathsInStitchCoordinatesAndStrokeWidth) {
  auto doc = svg_document(
      "<g transform='scale(2)'><path id='p' transform='translate(1,0)' d='M 0 0 C 0 10 10 10 10 0' "
      "style='stroke:red;stroke-width:0.5'/></g>");
  PolylineElement e(doc->get_element_by_id("p"));
  ASSERT_EQ(e.paths().size(), 1u);
  // Transforms compose from the path outward: (0, 0) is translated to (1, 0) and then scaled to
  // (2, 0). The end (10, 0) becomes (22, 0).
  EXPECT_EQ(e.paths()[0].front(), Point(2, 0));
  EXPECT_EQ(e.paths()[0].back(), Point(22, 0));
  // The curve is flattened into more than eight points.
  EXPECT_GT(e.paths()[0].size(), 8u);
  EXPECT_DOUBLE_EQ(e.stroke_scale(), 2.0);
  // The 0.5 stroke width is multiplied by the scale of 2.
  EXPECT_DOUBLE_EQ(e.stroke_width(), 1.0);
  EXPECT_EQ(e.get_style("stroke"), "red");
  // An unset fill reads as absent, not as "none".
  EXPECT_FALSE(e.get_style("fill").has_value() && *e.get_style("fill") == "none");
}

TEST(LockStitches, TiesAndForcedEndLock) {
  struct Case {
    const char* attributes;
    bool start;
    bool end;
  } cases[] = {{"", true, true},
               {"velunda:ties='1'", true, false},
               {"velunda:ties='2'", false, true},
               {"velunda:ties='3'", false, false},
               {"velunda:ties='3' velunda:force_lock_stitches='true'", false, true}};
  for (const auto& c : cases) {
    ParamDoc d(c.attributes);
    const auto& locks = d.element->lock_stitches();
    EXPECT_EQ(locks.first.has_value(), c.start) << c.attributes;
    EXPECT_EQ(locks.second.has_value(), c.end) << c.attributes;
  }
  ParamDoc unknown("velunda:lock_start='no_such_lock'");
  // An unknown lock id falls back to half_stitch.
  EXPECT_EQ(unknown.element->lock_stitches().first->definition().id(), "half_stitch");
}

TEST(Validation, FatalNamesLabelAndIdWithTheHint) {
  auto doc = svg_document(
      "<path id='p1' class='broken' inkscape:label='Petal' d='M 0 0 L 1 0' style='stroke:red'/>"
      "<path id='p2' class='broken' d='M 0 0 L 1 0' style='stroke:red'/>");
  PolylineElement labelled(doc->get_element_by_id("p1"));
  try {
    labelled.validate();
    FAIL();
  } catch (const VelundaException& e) {
    // validate's message reads "label (id): text", followed by a blank line and the
    // troubleshooting hint.
    EXPECT_EQ(std::string(e.what()),
              "Petal (p1): This line is too short to be stitched.\n\nPlease run Extensions > Velunda > "
              "Troubleshoot > Troubleshoot objects. This will show you the exact location of the problem.");
  }
  PolylineElement unlabelled(doc->get_element_by_id("p2"));
  try {
    unlabelled.fatal("broken");
    FAIL();
  } catch (const VelundaException& e) {
    // Called directly, fatal gives only "id: text", with no hint.
    EXPECT_STREQ(e.what(), "p2: broken");
  }
}

// Without an id the message still names the object: by its label, or by the
// id the document gives it (which then finds it with Edit > Find).
TEST(Validation, FatalNamesObjectsWithoutId) {
  auto doc = svg_document(
      "<path inkscape:label='Stem' d='M 0 0 L 1 0' style='stroke:red'/>"
      "<path d='M 0 0 L 2 0' style='stroke:red'/>");
  const auto paths = doc->xpath("//svg:path");
  ASSERT_EQ(paths.size(), 2u);
  struct Case {
    host::Element node;
    std::string name;
  };
  // The first path is named by its label. The second has neither label nor id, so it is named by
  // the id path1 that the document gives it.
  for (const auto& [node, name] : {Case{paths[0], "Stem"}, Case{paths[1], "path1"}}) {
    PolylineElement element(node);
    try {
      element.fatal("This object would need about 4000000 stitches");
      FAIL();
    } catch (const VelundaException& e) {
      EXPECT_EQ(std::string(e.what()), name + ": This object would need about 4000000 stitches");
    }
  }
  EXPECT_EQ(paths[1].get("id", ""), "path1");
  // That id is written onto the node and can be looked up.
  EXPECT_EQ(doc->get_element_by_id("path1"), paths[1]);
}

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test process uses its own temporary user directory named by its pid, so settings and
    // the stitch cache never touch the real one.
    dir_ = std::filesystem::temp_directory_path() / ("velunda-elements-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    set_user_dir_override(dir_);
    global_settings().reload(dir_ / "settings.json");
    // Cleared so that entries from an earlier test cannot serve this one.
    get_stitch_plan_cache().clear();
  }
  void TearDown() override {
    // The cache is closed before its directory is removed.
    get_stitch_plan_cache().close();
    set_user_dir_override({});
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(Pipeline, TrimStopAndMinimumLengthsAreApplied) {
  auto doc = svg_document(
      "<path id='p' d='M 0 0 L 10 0 L 20 0' style='stroke:red' velunda:trim_after='true' "
      "velunda:min_stitch_length_mm='0.5' velunda:min_jump_stitch_length_mm='2'/>");
  PolylineElement e(doc->get_element_by_id("p"));
  auto groups = e.embroider(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 1u);
  // trim_after is carried onto the group, and stop_after stays off.
  EXPECT_TRUE(groups[0].trim_after);
  EXPECT_FALSE(groups[0].stop_after);
  EXPECT_DOUBLE_EQ(*groups[0].min_jump_stitch_length, 2 * PIXELS_PER_MM);
  // Minimum lengths are given in millimetres and stored in pixels. The stitch minimum goes onto
  // the stitches, here the second one.
  EXPECT_DOUBLE_EQ(*groups[0].stitches[1].min_stitch_length, 0.5 * PIXELS_PER_MM);
}

TEST_F(Pipeline, CacheReturnsStoredGroupsForUnchangedElementAndRecomputesAfterChange) {
  auto doc = svg_document("<path id='p' d='M 0 0 L 10 0 L 20 5' style='stroke:red'/>");
  host::Element node = doc->get_element_by_id("p");
  PolylineElement first(node);
  auto groups = first.embroider(nullptr, nullptr);
  // calls counts how many times the element was actually stitched.
  EXPECT_EQ(first.calls, 1);

  PolylineElement second(node);
  auto cached = second.embroider(nullptr, nullptr);
  // A new element on the unchanged node finds the stored groups, so it never stitches.
  EXPECT_EQ(second.calls, 0) << "an unchanged element is served from the cache";
  ASSERT_EQ(cached.size(), 1u);
  ASSERT_EQ(cached[0].stitches.size(), groups[0].stitches.size());
  EXPECT_EQ(cached[0].stitches.back().position(), Point(20, 5));
  EXPECT_EQ(*cached[0].color, *groups[0].color);

  // Changing a parameter changes the cache key, so the stored entry no longer matches.
  node.set("velunda:ties", "3");
  PolylineElement changed(node);
  changed.embroider(nullptr, nullptr);
  EXPECT_EQ(changed.calls, 1) << "a parameter change recomputes";
}

// SQLite checks its pages, not what a value says: a flipped bit inside a
// stored coordinate would move a stitch. Each stored value carries a
// checksum, and a damaged one is stitched again.
TEST_F(Pipeline, DamagedCacheEntryIsStitchedAgain) {
  auto doc = svg_document("<path id='p' d='M 0 0 L 10 0 L 20 5' style='stroke:red'/>");
  host::Element node = doc->get_element_by_id("p");
  PolylineElement first(node);
  const auto groups = first.embroider(nullptr, nullptr);
  ASSERT_EQ(first.calls, 1);
  StitchCache& cache = get_stitch_plan_cache();
  const std::string key = first.get_cache_key(std::nullopt, nullptr);
  std::optional<std::string> stored = cache.get(key);
  ASSERT_TRUE(stored.has_value());
  // One bit in the middle of the stored groups (among the coordinates).
  (*stored)[stored->size() / 2] ^= 0x04;
  cache.set(key, *stored);
  // Flushed so the damaged value is what the next read finds.
  ASSERT_TRUE(cache.flush());

  PolylineElement second(node);
  const auto again = second.embroider(nullptr, nullptr);
  EXPECT_EQ(second.calls, 1) << "a damaged entry is stitched again";
  ASSERT_EQ(again.size(), 1u);
  // The stitches computed again equal the originals.
  EXPECT_EQ(again[0].stitches, groups[0].stitches);
  PolylineElement third(node);
  third.embroider(nullptr, nullptr);
  // The recomputed entry was stored, so a third element reads it without stitching.
  EXPECT_EQ(third.calls, 0) << "the entry stitched again replaced the damaged one";
}

TEST_F(Pipeline, NextElementChangesTheKey) {
  auto doc = svg_document(
      "<path id='a' d='M 0 0 L 10 0' style='stroke:red'/><path id='b' d='M 20 0 L 30 0' style='stroke:red'/>"
      "<path id='c' d='M 50 0 L 60 0' style='stroke:red'/>");
  PolylineElement a(doc->get_element_by_id("a")), b(doc->get_element_by_id("b")), c(doc->get_element_by_id("c"));
  // The following element is part of the key: a different next element gives a different key, and
  // the same inputs give the same key.
  EXPECT_NE(a.get_cache_key(std::nullopt, &b), a.get_cache_key(std::nullopt, &c));
  EXPECT_EQ(a.get_cache_key(std::nullopt, &b), a.get_cache_key(std::nullopt, &b));
}

TEST_F(Pipeline, UnexpectedFailureBecomesAVelundaExceptionWithTheReport) {
  class Throwing : public PolylineElement {
   public:
    using PolylineElement::PolylineElement;
    std::vector<StitchGroup> to_stitch_groups(const StitchGroup*, const EmbroideryElement*) override {
      throw std::runtime_error("kaputt");
    }
  };
  global_settings().set("cache_size", 0);
  auto doc = svg_document("<path id='p' d='M 0 0 L 10 0' style='stroke:red'/>");
  Throwing e(doc->get_element_by_id("p"));
  try {
    e.embroider(nullptr, nullptr);
    FAIL();
  } catch (const VelundaException& ex) {
    // Any unexpected exception is wrapped in a VelundaException that says so and keeps the
    // original text.
    EXPECT_NE(std::string(ex.what()).find("unexpected error"), std::string::npos);
    EXPECT_NE(std::string(ex.what()).find("kaputt"), std::string::npos);
  }
}

// Minimum lengths and tags are written once when stitches share them and
// per stitch when they differ; every mixture reads back stitch for stitch.
TEST(StitchGroupIo, SharedAndMixedLengthsAndTagsRoundTrip) {
  // Builds a stitch at (x, 1) with an optional minimum length and the given tags.
  auto stitch = [](double x, std::optional<double> min, std::initializer_list<std::string_view> tags) {
    Stitch s(x, 1.0);
    s.min_stitch_length = min;
    for (std::string_view t : tags) s.add_tag(t);
    return s;
  };
  // Four cases: no stitches, no minimums or tags, one shared minimum and tag set, and a mixture
  // that includes absent minimums and the same tags in a different order.
  const std::vector<std::vector<Stitch>> cases = {
      {},
      {stitch(0, std::nullopt, {}), stitch(1, std::nullopt, {})},
      {stitch(0, 0.4, {"fill_row"}), stitch(1, 0.4, {"fill_row"})},
      {stitch(0, 0.4, {"fill_row", "fill_row_start"}), stitch(1, std::nullopt, {}), stitch(2, 0.7, {"fill_row"}),
       stitch(3, 0.4, {"fill_row_start", "fill_row"}), stitch(4, 0.7, {})},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    StitchGroup g;
    for (const Stitch& s : cases[i]) g.add_stitch(s);
    auto back = stitch_groups_from_bytes(stitch_groups_to_bytes({g}));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 1u);
    ASSERT_EQ((*back)[0].stitches.size(), cases[i].size());
    for (std::size_t k = 0; k < cases[i].size(); ++k) {
      // Position, minimum length and tags are each compared separately, so a mismatch shows which
      // one differs.
      EXPECT_EQ((*back)[0].stitches[k], g.stitches[k]) << k;
      EXPECT_EQ((*back)[0].stitches[k].min_stitch_length, g.stitches[k].min_stitch_length) << k;
      EXPECT_EQ((*back)[0].stitches[k].tags, g.stitches[k].tags) << k;
    }
  }
}

TEST(StitchGroupIo, AnySingleFlippedBitIsAMiss) {
  StitchGroup g;
  g.color = ThreadColor("#123456", {.name = "Navy"});
  for (int i = 0; i < 20; ++i) g.add_stitch(Point(1.25 * i, 2.5 * i));
  const std::string bytes = stitch_groups_to_bytes({g});
  ASSERT_TRUE(stitch_groups_from_bytes(bytes).has_value());
  // One bit of every byte is flipped, cycling through the bit positions. Each damaged buffer must
  // be rejected.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string damaged = bytes;
    damaged[i] = static_cast<char>(damaged[i] ^ (1 << (i % 8)));
    EXPECT_FALSE(stitch_groups_from_bytes(damaged).has_value()) << "byte " << i;
  }
  // A buffer missing its last byte, and an empty string, are rejected too.
  EXPECT_FALSE(stitch_groups_from_bytes(bytes.substr(0, bytes.size() - 1)).has_value());
  EXPECT_FALSE(stitch_groups_from_bytes("").has_value());
}

TEST(StitchGroupIo, RoundTripKeepsEverything) {
  StitchGroup g;
  g.color = ThreadColor("#123456", {.name = "Navy"});
  g.trim_after = true;
  g.min_jump_stitch_length = 4.5;
  // A start lock with the scale 150 and no end lock.
  g.lock_stitches = {LockStitch(LockPosition::start, "bowtie", 150, 2), std::nullopt};
  Stitch s(1.5, 2.5);
  s.jump = true;
  s.add_tag("fill_row_start");
  s.min_stitch_length = 0.3;
  g.add_stitch(s);
  g.add_stitch(Point(3, 4));
  auto back = stitch_groups_from_bytes(stitch_groups_to_bytes({g}));
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->size(), 1u);
  const StitchGroup& r = (*back)[0];
  EXPECT_EQ(r.color->name, "Navy");
  EXPECT_EQ(*r.color, *g.color);
  EXPECT_TRUE(r.trim_after);
  EXPECT_EQ(r.min_jump_stitch_length, 4.5);
  EXPECT_EQ(r.lock_stitches.first->definition().id(), "bowtie");
  // The scale 150 reads back as a percent of 1.5.
  EXPECT_DOUBLE_EQ(r.lock_stitches.first->scale().percent, 1.5);
  EXPECT_FALSE(r.lock_stitches.second.has_value());
  EXPECT_EQ(r.stitches[0], g.stitches[0]);
  EXPECT_EQ(r.stitches[1], g.stitches[1]);
  // Bytes in another format are rejected.
  EXPECT_FALSE(stitch_groups_from_bytes("garbage").has_value());
}
