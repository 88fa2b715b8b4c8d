// Linear gradient fill: the dithering pattern, the colour of each row, and
// two-colour fills whose rows interleave along the gradient.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geos/prepared.hpp"
#include "stitches/auto_fill.hpp"
#include "stitches/linear_gradient_fill.hpp"

namespace velunda {
namespace {

geos::Geometry wkt(const char* text) { return geos::Geometry::from_wkt(text); }

std::string pattern_text(long long rows) {
  auto [first, second] = dithering_pattern(rows);
  long long size = 0;
  for (long long x : first) size = std::max(size, x + 1);
  for (long long x : second) size = std::max(size, x + 1);
  std::string text(static_cast<std::size_t>(size), '.');
  for (long long x : first) text[static_cast<std::size_t>(x)] = 'A';
  for (long long x : second) text[static_cast<std::size_t>(x)] = 'B';
  return text;
}

TEST(DitheringPattern, KnownPatterns) {
  EXPECT_EQ(pattern_text(12), "AAABABABABBB");
  EXPECT_EQ(pattern_text(16), "AAABABABABABABBB");
  EXPECT_EQ(pattern_text(5), "ABBBAAAB");
  EXPECT_EQ(pattern_text(1), "");
  EXPECT_EQ(pattern_text(2), "");
  EXPECT_EQ(pattern_text(0), "");
  EXPECT_EQ(pattern_text(-7), "");
}

TEST(DitheringPattern, ShareShiftsFromTheFirstColourToTheSecond) {
  std::string text = pattern_text(200);
  ASSERT_GE(text.size(), 200u);
  auto share = [&](std::size_t from, std::size_t to) {
    double a = 0;
    for (std::size_t i = from; i < to; ++i) a += text[i] == 'A';
    return a / static_cast<double>(to - from);
  };
  EXPECT_GT(share(0, 50), 0.7);
  EXPECT_LT(share(150, 200), 0.3);
  EXPECT_EQ(text.find('.'), std::string::npos);
}

TEST(ColorRows, StopsOutsideTheRowsAndEqualStops) {
  // Rows 0..3 take the first colour, the transition fills 4..15, the rest
  // takes the last colour.
  auto rows = color_rows(30, {3, 15});
  std::string text;
  for (int c : rows) text += c < 0 ? '.' : static_cast<char>('A' + c);
  EXPECT_EQ(text, "AAAAAAABABABABBBBBBBBBBBBBBBBB");
  // A stop before the rows: the transition's own rows before 0 are lost.
  // Row 0 lies a whole stitch length outside the shape and is only
  // coloured by a first stop after it.
  auto early = color_rows(10, {-20, -5, 4});
  for (std::size_t i = 1; i < early.size(); ++i) EXPECT_GE(early[i], 1);
  // Two stops at the same row: the empty transition keeps the colour.
  auto same = color_rows(20, {2, 2, 12});
  EXPECT_EQ(same.front(), 0);
  EXPECT_EQ(same.back(), 2);
  // One stop colours every row.
  auto single = color_rows(8, {0});
  for (std::size_t i = 1; i < single.size(); ++i) EXPECT_EQ(single[i], 0);
}

TEST(LinearGradientFill, TwoStopsGiveTwoInterleavedColourBlocks) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  GradientSpec gradient{{0, 50}, {100, 50}, {0.0, 1.0}, {"#ff0000", "#0000ff"}};
  LinearGradientParams params;
  params.row_spacing = 2;
  params.max_stitch_length = 10;
  auto sections = linear_gradient_fill(square, gradient, params);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].color, "#ff0000");
  EXPECT_EQ(sections[1].color, "#0000ff");
  // Rows are vertical (perpendicular to the gradient); red rows gather on
  // the left, blue on the right.
  auto mean_x = [](const std::vector<Stitch>& stitches) {
    double sum = 0, n = 0;
    for (const Stitch& s : stitches) {
      if (s.has_tag(AUTO_FILL_TRAVEL_TAG)) continue;
      sum += s.x;
      ++n;
    }
    return sum / n;
  };
  EXPECT_LT(mean_x(sections[0].stitches), 40);
  EXPECT_GT(mean_x(sections[1].stitches), 60);
  geos::PreparedGeometry inside(square.buffer(0.01));
  for (const auto& section : sections) {
    for (const Stitch& s : section.stitches) EXPECT_TRUE(inside.contains(geos::Geometry::point(s.x, s.y)));
  }
}

TEST(LinearGradientFill, TransparentStopsLeaveTheirRowsEmpty) {
  geos::Geometry square = wkt("POLYGON((0 0, 100 0, 100 100, 0 100, 0 0))");
  GradientSpec gradient{{0, 50}, {100, 50}, {0.0, 1.0}, {"#ff0000", "none"}};
  LinearGradientParams params;
  params.row_spacing = 2;
  auto sections = linear_gradient_fill(square, gradient, params);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].color, "#ff0000");
}

TEST(RemoveStartEndTravel, DropsLeadingAndTrailingTravel) {
  auto travel = [](double x) { return Stitch(Point(x, 0), StitchOptions{.tags = {AUTO_FILL_TRAVEL_TAG}}); };
  std::vector<Stitch> stitches{travel(0), travel(1), Stitch(Point(2, 0)), Stitch(Point(3, 0)), travel(4)};
  auto trimmed = remove_start_end_travel(stitches, false, false);
  ASSERT_EQ(trimmed.size(), 2u);
  EXPECT_EQ(trimmed.front().x, 2);
  EXPECT_EQ(remove_start_end_travel(stitches, true, true).size(), stitches.size());
}

}  // namespace
}  // namespace velunda
