// Stitch construction rules, tags and the data form.
#include "stitch_plan/stitch.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace velunda {
namespace {

TEST(Stitch, FromBaseKeepsSetFlagsAndAddsTags) {
  // The base sets jump, a minimum length and one tag.
  Stitch base(1, 2, {.jump = true, .min_stitch_length = 0.5, .tags = {"satin_column"}});
  // Options only switch flags on, and tags are added to the base's tags.
  Stitch derived(base, {.trim = true, .tags = {"edge"}});
  EXPECT_EQ(derived.position(), Point(1, 2));
  EXPECT_TRUE(derived.jump);  // not cleared by an unset option
  EXPECT_TRUE(derived.trim);
  EXPECT_EQ(derived.min_stitch_length, 0.5);
  EXPECT_TRUE(derived.has_tag("satin_column"));
  EXPECT_TRUE(derived.has_tag("edge"));

  Stitch zero_min(base, {.min_stitch_length = 0.0});
  EXPECT_EQ(zero_min.min_stitch_length, 0.5);  // zero counts as not set
  // A colour built from a name compares equal to the same colour given in hex.
  Stitch colored(base, {.color = std::make_shared<const ThreadColor>("red")});
  ASSERT_TRUE(colored.color);
  EXPECT_EQ(*colored.color, ThreadColor("#ff0000"));
}

TEST(Stitch, OffsetAndTerminator) {
  Stitch s(1, 1, {.stop = true, .tags = {"edge"}});
  // offset returns a moved copy that keeps the flags and tags; the original stays where it was.
  Stitch moved = s.offset(Point(2, -1));
  EXPECT_EQ(moved.position(), Point(3, 0));
  EXPECT_TRUE(moved.stop);
  EXPECT_TRUE(moved.has_tag("edge"));
  EXPECT_EQ(s.position(), Point(1, 1));
  // stop and color_change make a stitch a terminator; jump alone does not.
  EXPECT_TRUE(s.is_terminator());
  EXPECT_FALSE(Stitch(0, 0, {.jump = true}).is_terminator());
  EXPECT_TRUE(Stitch(0, 0, {.color_change = true}).is_terminator());
}

TEST(StitchTags, UnknownTagIsNotRegisteredByAQuery) {
  StitchTags tags{"fill_row_start"};
  // Querying an unregistered name through has() or find_bit() returns false or empty and leaves
  // the name unregistered.
  EXPECT_FALSE(tags.has("a_tag_nobody_uses"));
  EXPECT_FALSE(StitchTags::find_bit("a_tag_nobody_uses").has_value());
  EXPECT_TRUE(tags.has("fill_row_start"));
}

TEST(StitchTags, RegistrationIsSharedAcrossThreads) {
  std::vector<std::thread> workers;
  std::vector<unsigned> bits(8);
  for (int i = 0; i < 8; ++i) {
    // Eight threads register the same new name at the same time; all must receive one bit, and
    // text_of maps that bit back to the name.
    workers.emplace_back([&bits, i] { bits[i] = StitchTags::bit_of("tag_from_many_threads"); });
  }
  for (auto& w : workers) w.join();
  for (unsigned b : bits) EXPECT_EQ(b, bits[0]);
  EXPECT_EQ(StitchTags::text_of(bits[0]), "tag_from_many_threads");
}

TEST(Stitch, DataFormIsOrderedWithSortedTags) {
  Stitch s(1.5, -2,
           {.trim = true, .min_stitch_length = 0.3, .tags = {"zigzag_split_stitch", "edge", "left"}});
  // The keys come out in a fixed order, tags are sorted, and an unset colour or minimum length
  // becomes null.
  nlohmann::ordered_json j = s.to_data();
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"x", "y", "color", "jump", "trim", "stop", "color_change",
                                            "min_stitch_length", "tags"}));
  EXPECT_EQ(j["x"], 1.5);
  EXPECT_TRUE(j["color"].is_null());
  EXPECT_EQ(j["trim"], true);
  EXPECT_EQ(j["min_stitch_length"], 0.3);
  EXPECT_EQ(j["tags"], nlohmann::ordered_json({"edge", "left", "zigzag_split_stitch"}));
  EXPECT_TRUE(Stitch(0, 0).to_data()["min_stitch_length"].is_null());
}

}  // namespace
}  // namespace velunda
