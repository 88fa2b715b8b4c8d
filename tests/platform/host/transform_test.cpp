// Transforms: every SVG form, composition, inversion and printing.
#include "host/transform.hpp"

#include <gtest/gtest.h>

#include "host/errors.hpp"

namespace velunda::host {
namespace {

// Pairs an input string with the expected matrix, whose six values follow the order of SVG
// matrix(a,b,c,d,e,f), so a translation lands in the last two.
struct Case {
  const char* text;
  Transform expected;
};

class TransformParse : public ::testing::TestWithParam<Case> {};

TEST_P(TransformParse, Reads) {
  // A tolerance is needed because rotations come from sines and cosines of degrees, which leave
  // tiny nonzero residues where zero is expected.
  EXPECT_TRUE(Transform::parse(GetParam().text).is_close(GetParam().expected, 1e-12)) << GetParam().text;
}

// Rotation about a centre keeps that centre fixed: rotate(90 10 10) gives e = 10 + 10 = 20 and f =
// 10 - 10 = 0. The last case applies the list left to right, so translate(10,-0.5) is scaled by 2
// to (20,-1).
INSTANTIATE_TEST_SUITE_P(
    EveryForm, TransformParse,
    ::testing::Values(Case{"", {}}, Case{"matrix(1,2,3,4,5,6)", {1, 2, 3, 4, 5, 6}},
                      Case{"matrix(1 2 3 4 5 6)", {1, 2, 3, 4, 5, 6}},
                      Case{"translate(5)", {1, 0, 0, 1, 5, 0}}, Case{"translate(5,-6)", {1, 0, 0, 1, 5, -6}},
                      Case{"scale(2)", {2, 0, 0, 2, 0, 0}}, Case{"scale(2 3)", {2, 0, 0, 3, 0, 0}},
                      Case{"rotate(90)", {0, 1, -1, 0, 0, 0}}, Case{"rotate(90 10 10)", {0, 1, -1, 0, 20, 0}},
                      Case{"skewX(45)", {1, 0, 1, 1, 0, 0}}, Case{"skewY(45)", {1, 1, 0, 1, 0, 0}},
                      Case{"translate(10,0) scale(2)", {2, 0, 0, 2, 10, 0}},
                      Case{"translate(10,0),scale(2)", {2, 0, 0, 2, 10, 0}},
                      Case{" scale(2)translate(1e1 -.5) ", {2, 0, 0, 2, 20, -1}}));

// Each text must make the strict parser throw and the lenient one fall back to identity;
// scale(1e999) fails because the number overflows.
TEST(Transform, GarbageIsAnErrorOrIdentity) {
  for (const char* text : {"rotate(", "scale()", "translate(1 2 3)", "foo(1)", "matrix(1,2,3)",
                           "scale(1e999)", "translate(1) garbage", "scale 2"}) {
    EXPECT_THROW(Transform::parse(text), ValueError) << text;
    EXPECT_TRUE(Transform::parse_lenient(text).is_identity()) << text;
  }
}

TEST(Transform, ComposeAndApply) {
  const Transform t = Transform::translate(10, 0) * Transform::scale(2);
  EXPECT_EQ(t.apply(1, 1), Vector2d(12, 2));  // scale first, then translate
  // Rotating (10,5) by 90 degrees about (5,5) turns its offset (5,0) into (0,5), giving (5,10).
  const Transform r = Transform::rotate(90, 5, 5);
  const Vector2d p = r.apply(10, 5);
  EXPECT_NEAR(p.x, 5, 1e-12);
  EXPECT_NEAR(p.y, 10, 1e-12);
}

TEST(Transform, Inverse) {
  const Transform t = Transform::parse("matrix(2,1,-1,3,5,7)");
  // The determinant is 2*3 - 1*(-1) = 7, so an inverse exists; scale(0,1) has determinant 0 and
  // must throw.
  EXPECT_TRUE((t * t.inverse()).is_identity(1e-12));
  EXPECT_THROW(Transform::scale(0, 1).inverse(), ValueError);
}

TEST(Transform, PrintsShortestForm) {
  // Identity prints as nothing, a pure translation or scale uses its short form with ", ", and a
  // general matrix uses matrix() with bare commas; other forms need only round-trip within 1e-9.
  EXPECT_EQ(Transform().to_string(), "");
  EXPECT_EQ(Transform::translate(1.5, -2).to_string(), "translate(1.5, -2)");
  EXPECT_EQ(Transform::scale(2, 3).to_string(), "scale(2, 3)");
  EXPECT_EQ(Transform(1, 2, 3, 4, 5, 6).to_string(), "matrix(1,2,3,4,5,6)");
  const Transform t = Transform::rotate(33, 4, 5) * Transform::skew_y(7);
  EXPECT_TRUE(Transform::parse(t.to_string()).is_close(t, 1e-9));
}

}  // namespace
}  // namespace velunda::host
