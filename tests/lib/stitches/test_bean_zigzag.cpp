// Bean stitch back-tracking and the zig-zag sideways offset.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "stitches/bean_stitch.hpp"
#include "stitches/zigzag_stitch.hpp"

namespace velunda {
namespace {

// Four points one unit apart on the x axis, so that back-and-forth repeats read easily in the
// expected lists.
const Point A{0, 0}, B{1, 0}, C{2, 0}, D{3, 0};

// A pattern entry n re-sews a stitch 2n more times: under [1], A to B becomes A,B,A,B. Entries
// cycle over the stitches after the first point, so [0, 1] triples only B to C.
TEST(BeanStitch, Patterns) {
  struct Case {
    std::string name;
    std::vector<Point> stitches;
    std::vector<int> pattern;
    std::vector<Point> expected;
  } cases[] = {
      {"[1] triples every stitch", {A, B, C}, {1}, {A, B, A, B, C, B, C}},
      {"[2] quintuples", {A, B}, {2}, {A, B, A, B, A, B}},
      {"[0, 1] every other stitch", {A, B, C, D}, {0, 1}, {A, B, C, B, C, D}},
      {"[0] leaves stitches alone", {A, B, C}, {0}, {A, B, C}},
      {"negative counts act as 0", {A, B, C}, {-2}, {A, B, C}},
      {"one stitch", {A}, {1}, {A}},
      {"no stitches", {}, {1}, {}},
      {"empty pattern", {A, B}, {}, {A, B}},
  };
  for (const auto& c : cases) EXPECT_EQ(bean_stitch(c.stitches, c.pattern), c.expected) << c.name;
}

// A `Point` with one string tag, giving the `has_tag` that `bean_stitch`'s ignore list needs; the
// defaulted `==` compares position and tag.
struct TaggedPoint : Point {
  std::string tag;
  TaggedPoint(const Point& p, std::string t = "") : Point(p), tag(std::move(t)) {}
  bool has_tag(std::string_view t) const { return tag == t; }
  bool operator==(const TaggedPoint&) const = default;
};

// With no ignore list, A stays, B takes [1] for 3 points and C takes [2] for 5 points, hence
// 1+3+5.
TEST(BeanStitch, IgnoredTagsKeepTheirPlaceInThePattern) {
  std::vector<TaggedPoint> stitches = {{A}, {B, "lock_stitch"}, {C}};
  auto out = bean_stitch(stitches, {1, 2}, {"lock_stitch"});
  // B takes pattern entry 0 without repeating; C takes entry 1 (two pairs).
  std::vector<Point> positions(out.begin(), out.end());
  EXPECT_EQ(positions, (std::vector<Point>{A, B, C, B, C, B, C}));
  // The repeated copies keep the tag of the stitch they came from.
  EXPECT_EQ(out[1].tag, "lock_stitch");
  // Without the ignore list the tag means nothing.
  EXPECT_EQ(bean_stitch(stitches, {1, 2}).size(), 1u + 3u + 5u);
}

// Each stitch but the last moves half the width across the direction to the next unmoved stitch,
// alternating sides; in the first case it goes +1 then -1. Compensation adds 0.4 to the first side
// and 0.2 to the second: 1.5+0.4=1.9 and 1.5+0.2=1.7. With a zero direction the stitch stays put,
// but the side still alternates.
TEST(ZigzagStitch, MovesStitchesToAlternateSides) {
  struct Case {
    std::string name;
    std::vector<Point> stitches;
    double width;
    std::pair<double, double> compensation;
    std::vector<Point> expected;
  } cases[] = {
      {"collinear along +x", {{0, 5}, {1, 5}, {2, 5}}, 2, {0, 0}, {{0, 6}, {1, 4}, {2, 5}}},
      {"pull compensation per side", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 3, {0.2, 0.4},
       {{0, 1.9}, {1, -1.7}, {2, 1.9}, {3, 0}}},
      {"direction from the unmoved next stitch", {{0, 0}, {0, 2}, {2, 2}}, 2, {0, 0},
       {{-1, 0}, {0, 1}, {2, 2}}},
      {"equal neighbours stay", {{0, 0}, {0, 0}, {1, 0}}, 2, {0, 0}, {{0, 0}, {0, -1}, {1, 0}}},
      {"single stitch", {{4, 4}}, 2, {0, 0}, {{4, 4}}},
      {"no stitches", {}, 2, {0, 0}, {}},
  };
  for (const auto& c : cases) {
    auto out = zigzag_stitch(c.stitches, c.width, c.compensation);
    ASSERT_EQ(out.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < out.size(); ++i) {
      // The tolerance absorbs rounding in the computed offsets.
      EXPECT_NEAR(out[i].x, c.expected[i].x, 1e-12) << c.name << " " << i;
      EXPECT_NEAR(out[i].y, c.expected[i].y, 1e-12) << c.name << " " << i;
    }
  }
}

}  // namespace
}  // namespace velunda
