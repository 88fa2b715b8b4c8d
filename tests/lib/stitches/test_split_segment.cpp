// The segment splitters: even by count or length, random phase, staggered
// phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stitches/split_segment.hpp"
#include "utils/prng.hpp"

namespace velunda {
namespace {

std::vector<double> xs(const std::vector<Point>& points) {
  std::vector<double> out;
  for (const Point& p : points) out.push_back(p.x);
  return out;
}

// Every segment in this file lies on the x-axis, so y must stay exactly 0 and only x is compared,
// to 1e-12.
void expect_xs(const std::vector<Point>& points, const std::vector<double>& expected, const std::string& name) {
  ASSERT_EQ(points.size(), expected.size()) << name;
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(points[i].x, expected[i], 1e-12) << name << " " << i;
    EXPECT_EQ(points[i].y, 0.0) << name;
  }
}

// Ends of a 10-unit segment along x; split points never include either end.
const Point O{0, 0}, TEN{10, 0};

TEST(SplitSegment, EvenByCountAndDistance) {
  struct Case {
    std::string name;
    std::vector<Point> points;
    // split_segment_even_n returns the n - 1 interior points, and none for any n of 1 or less. The
    // distance form rounds pieces up: 10 / 3 = 3.33 gives 4 pieces, the same as 2.5. A limit above
    // 10, or a zero-length segment, gives no point.
    std::vector<double> expected;
  } cases[] = {
      {"n = 4", split_segment_even_n(O, TEN, 4), {2.5, 5, 7.5}},
      {"n = 1 gives none", split_segment_even_n(O, TEN, 1), {}},
      {"n = 0 gives none", split_segment_even_n(O, TEN, 0), {}},
      {"negative n gives none", split_segment_even_n(O, TEN, -3), {}},
      {"seed with no jitter", split_segment_even_n(O, TEN, 2, 0.0, "s"), {5}},
      {"max 3 gives four pieces", split_segment_even_dist(O, TEN, 3), {2.5, 5, 7.5}},
      {"max 2.5 gives four pieces", split_segment_even_dist(O, TEN, 2.5), {2.5, 5, 7.5}},
      {"max beyond the segment", split_segment_even_dist(O, TEN, 12), {}},
      {"zero length segment", split_segment_even_dist(O, O, 1), {}},
  };
  for (const auto& c : cases) expect_xs(c.points, c.expected, c.name);
}

TEST(SplitSegment, JitteredCountIsReproducibleSortedAndBounded) {
  const int n = 12;
  const double jitter = 0.8;
  auto points = split_segment_even_n(O, TEN, n, jitter, "jitter-seed");
  ASSERT_EQ(points.size(), static_cast<std::size_t>(n - 1));
  // Same seed, same points: the jitter is reproducible. A different seed must change it.
  EXPECT_EQ(points, split_segment_even_n(O, TEN, n, jitter, "jitter-seed"));
  EXPECT_NE(points, split_segment_even_n(O, TEN, n, jitter, "other-seed"));
  auto x = xs(points);
  EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
  // Each fraction moved by at most jitter / n before sorting; sorting keeps
  // the k-th smallest within the same band.
  for (int k = 1; k < n; ++k) EXPECT_NEAR(x[k - 1], 10.0 * k / n, 10.0 * jitter / n + 1e-12);
  // The random floats are the first n - 1 of the seed.
  auto u = n_uniform_floats(1, "one");
  auto single = split_segment_even_n(O, TEN, 2, 0.5, "one");
  // For n = 2 and jitter 0.5 the fraction is 0.5 + (2u - 1) * 0.25, so the single point lies
  // between 2.5 and 7.5.
  EXPECT_NEAR(single[0].x, 10 * (0.5 + (2 * u[0] - 1) * 0.5 / 2), 1e-12);
}

TEST(SplitSegment, RandomPhase) {
  const double length = 1.5;
  const double jitter = 0.3;
  auto points = split_segment_random_phase(O, {100, 0}, length, jitter, "phase-seed");
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points, split_segment_random_phase(O, {100, 0}, length, jitter, "phase-seed"));
  double u = uniform_floats(std::string("phase-seed"), "phase")[0];
  // The first point sits at length * u, where u is the first value drawn from the seed under
  // "phase".
  EXPECT_NEAR(points[0].x, length * u, 1e-12);
  for (std::size_t i = 1; i < points.size(); ++i) {
    double step = points[i].x - points[i - 1].x;
    // Each later step is length * (1 +/- jitter), that is 1.05 to 1.95 here.
    EXPECT_GE(step, length * (1 - jitter) - 1e-9);
    EXPECT_LE(step, length * (1 + jitter) + 1e-9);
  }
  // The last point stays before the end but within one maximal step of it.
  EXPECT_LT(points.back().x, 100);
  EXPECT_GE(points.back().x, 100 - length * (1 + jitter));

  // Without jitter the spacing is exactly the length.
  auto even = split_segment_random_phase(O, {100, 0}, length, 0.0, "phase-seed");
  for (std::size_t i = 1; i < even.size(); ++i) EXPECT_NEAR(even[i].x - even[i - 1].x, length, 1e-9);
}

TEST(SplitSegment, RandomPhaseBeyondTheSegmentGivesNone) {
  double u = uniform_floats(std::string("far"), "phase")[0];
  // Guards the division by u below.
  ASSERT_GT(u, 0.0);
  // The first position lands at twice the segment's length.
  EXPECT_TRUE(split_segment_random_phase(O, {1, 0}, 2.0 / u, 0.1, "far").empty());
}

TEST(SplitSegment, StaggerPhase) {
  struct Case {
    std::string name;
    std::vector<Point> points;
    // Row r is shifted by length * r / staggers, wrapped by the length. Row 1 of 2 is shifted 2,
    // giving 2 and 6; 10 is dropped as the segment end. Row -1 of 4 wraps to an offset of 3,
    // giving 3 and 7. With 2.5 staggers, row 1 shifts 4 / 2.5 = 1.6. The optional bounds are
    // exclusive: with length 2, positions 0, 2, 4, 6, 8 inside (3, 7) leave 4 and 6.
    std::vector<double> expected;
  } cases[] = {
      {"row 0 starts at the segment start, which is excluded", split_segment_stagger_phase(O, TEN, 4, 2, 0), {4, 8}},
      {"row 1 of 2 is half a length on", split_segment_stagger_phase(O, TEN, 4, 2, 1), {2, 6}},
      {"rows repeat after the staggers", split_segment_stagger_phase(O, TEN, 4, 2, 3), {2, 6}},
      {"negative rows wrap", split_segment_stagger_phase(O, TEN, 4, 4, -1), {3, 7}},
      {"fractional staggers", split_segment_stagger_phase(O, TEN, 4, 2.5, 1), {1.6, 5.6, 9.6}},
      {"bounds are exclusive", split_segment_stagger_phase(O, TEN, 4, 2, 0, 4, 8), {}},
      {"bounds", split_segment_stagger_phase(O, TEN, 2, 1, 0, 3, 7), {4, 6}},
      {"no staggers means no phase", split_segment_stagger_phase(O, TEN, 4, 0, 1), {4, 8}},
  };
  for (const auto& c : cases) expect_xs(c.points, c.expected, c.name);
}

}  // namespace
}  // namespace velunda
