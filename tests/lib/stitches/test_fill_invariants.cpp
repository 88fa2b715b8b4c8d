// Invariants of the auto-fill over a corpus of shapes and angles: stitches
// stay inside, every row of the grating is sewn, the stitch path has no gap
// longer than a stitch, and the same input gives the same stitches. Then
// the awkward inputs: each is stitched as well as possible or refused with
// an exception, never a crash or a hang.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "exceptions.hpp"
#include "fill_test_shapes.hpp"
#include "stitch_test_helpers.hpp"
#include "stitches/auto_fill.hpp"
#include "stitches/row_fill.hpp"

namespace velunda {
namespace {

using test::MM;

struct PointLess {
  bool operator()(const Point& a, const Point& b) const { return std::tie(a.x, a.y) < std::tie(b.x, b.y); }
};

void check_fill(const std::string& label, const geos::GeometryView& shape, const AutoFillParams& p) {
  std::vector<Stitch> stitches = auto_fill(shape, p);
  ASSERT_FALSE(stitches.empty()) << label;

  double worst_outside = 0;
  for (const Stitch& s : stitches) {
    ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << label;
    worst_outside = std::max(worst_outside, test::distance_to(shape, s.position()));
  }
  EXPECT_LT(worst_outside, 0.02) << label;

  double longest = 0;
  for (std::size_t i = 1; i < stitches.size(); ++i) longest = std::max(longest, stitches[i - 1].distance(stitches[i]));
  EXPECT_LE(longest, std::max(p.max_stitch_length, p.running_stitch_length) * (1 + 1e-9)) << label;

  // A row begins on a run end and ends on the other one, or within 0.1 mm
  // of it where its last grid stitch already lies that close.
  std::set<Point, PointLess> row_ends;
  std::vector<Point> row_stitches;
  for (const Stitch& s : stitches) {
    if (s.has_tag(FILL_ROW_START_TAG)) row_ends.insert(s.position());
    if (s.has_tag(FILL_ROW_START_TAG) || s.has_tag(FILL_ROW_TAG)) row_stitches.push_back(s.position());
  }
  auto near_row_stitch = [&](const Point& p) {
    for (const Point& q : row_stitches)
      if (q.distance(p) <= 0.1 * MM * (1 + 1e-9)) return true;
    return false;
  };
  std::size_t runs = 0, missing = 0;
  for (const auto& row : intersect_region_with_grating(shape, p.angle, p.row_spacing)) {
    for (const auto& run : row) {
      ++runs;
      bool sewn = (row_ends.count(run.front()) && near_row_stitch(run.back())) ||
                  (row_ends.count(run.back()) && near_row_stitch(run.front()));
      if (!sewn) ++missing;
    }
  }
  EXPECT_EQ(missing, 0u) << label << ": " << missing << " of " << runs << " rows not sewn";

  EXPECT_EQ(stitches, auto_fill(shape, p)) << label;
}

TEST(AutoFillInvariants, Corpus) {
  for (const auto& [name, shape] : test::fill_corpus()) {
    for (double angle : {0.0, 0.52, -1.2}) {
      for (bool underpath : {true, false}) {
        AutoFillParams p;
        p.row_spacing = 0.5 * MM;
        p.max_stitch_length = 3 * MM;
        p.angle = angle;
        p.underpath = underpath;
        check_fill(name + " angle " + std::to_string(angle) + (underpath ? " underpath" : " outline travel"), shape,
                   p);
      }
    }
  }
}

TEST(AutoFillInvariants, StartEndAndStaggers) {
  for (const auto& [name, shape] : test::fill_corpus()) {
    geos::Bounds b = shape.bounds();
    AutoFillParams p;
    p.row_spacing = 0.4 * MM;
    p.angle = 0.3;
    p.staggers = 2.5;
    p.starting_point = Point{b.minx - 3, b.miny};
    p.ending_point = Point{b.maxx, b.maxy + 3};
    check_fill(name + " with start and end", shape, p);
  }
}

// ---- awkward input

struct BadShape {
  std::string name;
  std::string wkt;
};

TEST(AutoFillBadInput, StitchedOrRefusedCleanly) {
  const BadShape cases[] = {
      {"thinner than the row spacing", "POLYGON((0 0, 100 0, 100 0.5, 0 0.5, 0 0))"},
      {"zero area", "POLYGON((0 0, 10 0, 20 0, 0 0))"},
      {"hole touching the outline", "POLYGON((0 0, 100 0, 100 100, 0 100, 0 0), (0 50, 30 40, 30 60, 0 50))"},
      {"hole touching the outline along an edge",
       "POLYGON((0 0, 100 0, 100 100, 0 100, 0 0), (0 40, 30 40, 30 60, 0 60, 0 40))"},
      {"unrepaired bow-tie", "POLYGON((0 0, 80 80, 80 0, 0 80, 0 0))"},
      {"hole outside the shell", "POLYGON((0 0, 50 0, 50 50, 0 50, 0 0), (60 60, 70 60, 70 70, 60 70, 60 60))"},
      {"overlapping holes",
       "POLYGON((0 0, 100 0, 100 100, 0 100, 0 0), (20 20, 60 20, 60 60, 20 60, 20 20), (40 40, 80 40, 80 80, 40 80, "
       "40 40))"},
      {"repeated vertices and a spike", "POLYGON((0 0, 0 0, 50 0, 50 0, 50 50, 50 80, 50 50, 0 50, 0 0))"},
      {"rows exactly on hole edges",
       "POLYGON((0 0, 60 0, 60 60, 0 60, 0 0), (15.118110236220474 15.118110236220474, 15.118110236220474 "
       "30.236220472440948, 30.236220472440948 30.236220472440948, 30.236220472440948 15.118110236220474, "
       "15.118110236220474 15.118110236220474))"},
      {"far from the origin", "POLYGON((1e9 1e9, 1e9 100, 1e9 1e9, 1e9 1e9))"},
      {"far away square", "POLYGON((1e9 1e9, 1.0000001e9 1e9, 1.0000001e9 1.0000001e9, 1e9 1.0000001e9, 1e9 1e9))"},
      {"sliver triangle", "POLYGON((0 0, 300 0.3, 0 0.6, 0 0))"},
  };
  for (const BadShape& c : cases) {
    SCOPED_TRACE(c.name);
    geos::Geometry shape;
    try {
      shape = geos::Geometry::from_wkt(c.wkt);
    } catch (const geos::GeosError&) {
      continue;
    }
    for (bool underpath : {true, false}) {
      AutoFillParams p;
      p.row_spacing = 0.5 * MM;
      p.underpath = underpath;
      try {
        std::vector<Stitch> stitches = auto_fill(shape, p);
        for (const Stitch& s : stitches) ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
        if (shape.is_valid() && shape.area() > 0) {
          EXPECT_FALSE(stitches.empty());
          // The outline may be sewn as a fallback; rows must stay inside.
          for (const Stitch& s : stitches) EXPECT_LT(test::distance_to(shape, s.position()), 0.05);
        }
      } catch (const std::exception& e) {
        // Only invalid drawings may be refused, and with a message.
        EXPECT_FALSE(shape.is_valid()) << e.what();
        EXPECT_STRNE(e.what(), "");
      }
    }
  }
}

TEST(AutoFillBadInput, NonFiniteAndOversizedInputIsRefused) {
  AutoFillParams p;
  p.row_spacing = 0.1 * MM;
  // Ten kilometres at 0.1 mm spacing would be millions of rows.
  geos::Geometry huge = geos::Geometry::box(0, 0, 1e7 * MM, 10);
  EXPECT_THROW(auto_fill(huge.rotate(M_PI / 2, {0, 0}), p), std::invalid_argument);
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    AutoFillParams q;
    q.max_stitch_length = bad;
    EXPECT_THROW(auto_fill(geos::Geometry::box(0, 0, 10, 10), q), std::invalid_argument);
  }
  // Bad running stitch settings fall back to the route's own points.
  AutoFillParams r;
  r.running_stitch_length = std::numeric_limits<double>::quiet_NaN();
  r.running_stitch_tolerance = -1;
  EXPECT_FALSE(auto_fill(geos::Geometry::box(0, 0, 50, 50), r).empty());
  EXPECT_FALSE(auto_fill(geos::Geometry::box(0, 0, 0.2, 0.2), r).empty());
}

TEST(AutoFillBadInput, StopFlagEndsTheFill) {
  std::atomic<bool> stop{true};
  set_thread_stop_event(&stop);
  geos::Geometry disc = test::circle_ring(50, 50, 40, 64);
  AutoFillParams p;
  EXPECT_THROW(auto_fill(disc, p), ExitThread);
  EXPECT_THROW(legacy_fill(disc, 0, 2, std::nullopt, 10, false, false, 4, false), ExitThread);
  stop = false;
  EXPECT_NO_THROW(auto_fill(disc, p));
  set_thread_stop_event(nullptr);
}

}  // namespace
}  // namespace velunda
