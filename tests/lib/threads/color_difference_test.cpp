// sRGB to L*a*b* (Little CMS) and the CIE94 difference with textile
// lightness weighting and the reference colour's chroma.
#include "threads/color_difference.hpp"

#include <gtest/gtest.h>

#include "threads/thread_color.hpp"

namespace velunda {
namespace {

struct LabCase {
  LabColor first, second;
  double expected;          // first as the reference
  double expected_swapped;  // second as the reference
};

class Cie94 : public ::testing::TestWithParam<LabCase> {};

TEST_P(Cie94, WeightsByTheReferenceColour) {
  const LabCase& c = GetParam();
  EXPECT_NEAR(delta_e_cie94(c.first, c.second), c.expected, 1e-6);
  EXPECT_NEAR(delta_e_cie94(c.second, c.first), c.expected_swapped, 1e-6);
  EXPECT_DOUBLE_EQ(delta_e_cie94(c.first, c.first), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Cie94,
                         ::testing::Values(
                             LabCase{{50, 20, 30}, {55, 10, 40}, 9.1160578919, 8.6983785876},
                             LabCase{{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 1.3950388679, 1.3652852214},
                             LabCase{{60, -30, 10}, {60, -30, 10.5}, 0.3277822366, 0.3272256920},
                             // Pure lightness: halved by K_L = 2.
                             LabCase{{100, 0, 0}, {0, 0, 0}, 50.0, 50.0},
                             LabCase{{70, 40, -20}, {40, -20, 40}, 52.9540214473, 52.9540214473}));

TEST(SrgbToLab, KnownColours) {
  LabColor white = srgb_to_lab({255, 255, 255});
  EXPECT_NEAR(white.L, 100.0, 1e-3);
  EXPECT_NEAR(white.a, 0.0, 1e-3);
  EXPECT_NEAR(white.b, 0.0, 1e-3);
  LabColor black = srgb_to_lab({0, 0, 0});
  EXPECT_NEAR(black.L, 0.0, 1e-3);
  // sRGB red in the D50 connection space.
  LabColor red = srgb_to_lab({255, 0, 0});
  EXPECT_NEAR(red.L, 54.29, 0.05);
  EXPECT_NEAR(red.a, 80.81, 0.05);
  EXPECT_NEAR(red.b, 69.89, 0.05);
  // Greys are neutral.
  LabColor grey = srgb_to_lab({119, 119, 119});
  EXPECT_NEAR(grey.a, 0.0, 1e-2);
  EXPECT_NEAR(grey.b, 0.0, 1e-2);
}

TEST(CompareThreadColors, OrdersByPerceivedDifference) {
  ThreadColor red("#ff0000");
  EXPECT_DOUBLE_EQ(compare_thread_colors(red, ThreadColor("red")), 0.0);
  double near = compare_thread_colors(red, ThreadColor("#f00a0a"));
  double far = compare_thread_colors(red, ThreadColor("#0000ff"));
  EXPECT_GT(near, 0.0);
  EXPECT_LT(near, far);
  // The reference's chroma scales the weights: the order matters.
  EXPECT_NE(far, compare_thread_colors(ThreadColor("#0000ff"), red));
}

}  // namespace
}  // namespace velunda
