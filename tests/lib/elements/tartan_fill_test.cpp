// The tartan fill method on small documents: stripe widths in the stitches,
// warp and weft colours, the runs of narrow stripes, the pattern warnings
// and bad patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "element_test_support.hpp"
#include "elements/fill_stitch.hpp"
#include "exceptions.hpp"
#include "geos/prepared.hpp"
#include "stitches/auto_fill.hpp"
#include "stitches/tartan_fill.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

// MM converts millimetres to document pixels. Lengths written into the SVG or compared with stitch
// coordinates are multiplied by it, and run widths are divided by it to get back to millimetres.
constexpr double MM = PIXELS_PER_MM;

// Design owns the parsed document, so the element that fill() looks up by id "p" stays alive. Each
// fill() call builds a new FillStitch, so calls share no stitching state.
struct Design {
  std::unique_ptr<host::Document> document;
  std::unique_ptr<FillStitch> fill() const {
    return std::make_unique<FillStitch>(document->get_element_by_id("p"));
  }
};

// A 30 mm square with the given tartan attribute (none when empty).
Design square(const std::string& tartan, const std::string& more = "") {
  // The square runs from 0 to side on both axes in pixels, which is the same box the containment
  // checks below use.
  const std::string side = std::to_string(30 * MM);
  // Underlay is switched off so only tartan rows reach the groups the tests count. The more
  // argument lets a test add an angle, a row spacing or a herringbone width.
  std::string attributes = "velunda:fill_method='tartan_fill' velunda:fill_underlay='false' " + more;
  // An empty tartan leaves the attribute out entirely, and the warnings test relies on this for
  // its "No customized pattern" case.
  if (!tartan.empty()) attributes += " velunda:tartan='" + tartan + "'";
  return {testing::svg_document("<path id='p' d='M 0,0 H " + side + " V " + side + " H 0 Z' style='fill:#ff0000' " +
                                attributes + "/>")};
}

// Travel stitches cross stripes of other colours, so every measurement here skips segments that
// touch one.
bool is_travel(const Stitch& s) { return s.has_tag(AUTO_FILL_TRAVEL_TAG); }

// The widths of the runs of 0.25 mm columns across x that hold stitches of
// each colour (the first and last run of each colour are cut by the shape).
std::map<std::string, std::vector<double>> column_runs(const std::vector<StitchGroup>& groups) {
  // With 0.25 mm columns, bins is 30 / 0.25 + 1 = 121. The extra column holds stitches lying
  // exactly on the right edge at 30 mm.
  const double bin = 0.25 * MM;
  const int bins = static_cast<int>(30 * MM / bin) + 1;
  std::map<std::string, std::vector<bool>> used;
  for (const auto& group : groups) {
    // Each colour gets one column mask keyed by its hex string, so two groups of the same colour
    // mark the same mask.
    auto& columns = used[group.color->to_hex_str()];
    // resize does nothing when the colour already has a mask, so marks from earlier groups are
    // kept.
    columns.resize(bins, false);
    for (std::size_t i = 1; i < group.stitches.size(); ++i) {
      const Stitch& a = group.stitches[i - 1];
      const Stitch& b = group.stitches[i];
      if (is_travel(a) || is_travel(b)) continue;
      // Mark the columns the stitch crosses.
      int lo = static_cast<int>(std::min(a.x, b.x) / bin), hi = static_cast<int>(std::max(a.x, b.x) / bin);
      // Indices are clamped to 0..bins-1, so stitches slightly outside the square cannot index
      // past the mask.
      for (int k = std::max(lo, 0); k <= std::min(hi, bins - 1); ++k) columns[k] = true;
    }
  }
  std::map<std::string, std::vector<double>> runs;
  for (auto& [color, columns] : used) {
    int start = -1;
    // k goes one past the last column, so a run that reaches the right edge is still closed by the
    // !on branch.
    for (int k = 0; k <= bins; ++k) {
      const bool on = k < bins && columns[k];
      if (on && start < 0) start = k;
      if (!on && start >= 0) {
        // A run from column 20 up to column 40 (exclusive) gives 20 * 0.25 = 5 mm.
        runs[color].push_back((k - start) * bin / MM);
        start = -1;
      }
    }
  }
  return runs;
}

TEST(TartanFill, TwoColourWarpStripesHaveTheirWidthsInTheStitches) {
  // Red and blue 5 mm warp stripes; the weft is hidden, so only warp rows are sewn.
  auto d = square(R"({"palette":"...(#FF0000)5 (#0000FF)5 | (#00FF00)?10...","symmetry":false})",
                  "velunda:tartan_angle='0' velunda:row_spacing_mm='0.4'");
  auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
  // There is one group per warp colour. The hidden weft adds none.
  ASSERT_EQ(groups.size(), 2u);
  auto runs = column_runs(groups);
  ASSERT_EQ(runs.size(), 2u);
  for (const auto& [color, widths] : runs) {
    SCOPED_TRACE(color);
    // At least three runs guarantee an inner run that the shape does not cut. Only inner runs are
    // checked, and 0.6 mm allows for a 0.25 mm column of rounding at each end.
    ASSERT_GE(widths.size(), 3u);
    for (std::size_t i = 1; i + 1 < widths.size(); ++i) EXPECT_NEAR(widths[i], 5.0, 0.6);
  }
  // Every stitch inside the square.
  geos::PreparedGeometry inside(geos::Geometry::box(0, 0, 30 * MM, 30 * MM).buffer(0.5));
  for (const auto& group : groups) {
    // Only the first stitch of each group is checked for the tag.
    EXPECT_TRUE(group.stitches.front().has_tag("tartan_fill"));
    for (const Stitch& s : group.stitches) ASSERT_TRUE(inside.contains(geos::Geometry::point(s.x, s.y)));
  }
}

TEST(TartanFill, WarpAndWeftColoursInterleave) {
  // Warp red/blue, weft green/white: every colour is sewn.
  auto d = square(R"({"palette":"(#FF0000)4 (#0000FF)4 | (#00FF00)4 (#FFFFFF)4"})");
  auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
  std::vector<std::string> colors;
  for (const auto& g : groups) colors.push_back(g.color->to_hex_str());
  // Sorting makes the check independent of the order in which the groups are sewn. The path's own
  // fill colour is not expected among them.
  std::sort(colors.begin(), colors.end());
  EXPECT_EQ(colors, (std::vector<std::string>{"#0000FF", "#00FF00", "#FF0000", "#FFFFFF"}));
}

TEST(TartanFill, NarrowStripesBecomeRunsAfterTheFills) {
  // A 0.5 mm black stripe sits between two 8 mm red ones, and only the narrow stripe is expected
  // as a run.
  auto d = square(R"({"palette":"(#FF0000)8 (#000000)0.5 (#FF0000)8"})");
  auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
  ASSERT_GE(groups.size(), 2u);
  bool seen_run = false;
  for (const auto& g : groups) {
    const bool run = g.stitches.front().has_tag(TARTAN_RUN_TAG);
    // Once a run group has been seen, every later group must also be a run, so runs come after all
    // fills.
    if (seen_run) {
      EXPECT_TRUE(run);  // no fill after a run
    }
    seen_run = seen_run || run;
    if (run) {
      EXPECT_EQ(g.color->to_hex_str(), "#000000");
    }
  }
  // Without this check, a result with no run groups would pass the loop vacuously.
  EXPECT_TRUE(seen_run);
}

TEST(TartanFill, OnlyNarrowStripesGiveOnlyRuns) {
  auto d = square(R"({"palette":"(#FF0000)0.5 (#0000FF)0.5"})");
  auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
  ASSERT_FALSE(groups.empty());
  for (const auto& g : groups) EXPECT_TRUE(g.stitches.front().has_tag(TARTAN_RUN_TAG));
}

TEST(TartanFill, HerringboneSewsEveryColourInsideTheShape) {
  // The square is sewn in 5 mm herringbone, and all stitches must still lie inside the
  // half-pixel-widened box.
  auto d = square(R"({"palette":"(#FF0000)4 (#0000FF)4"})", "velunda:herringbone_width_mm='5'");
  auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
  ASSERT_EQ(groups.size(), 2u);
  geos::PreparedGeometry inside(geos::Geometry::box(0, 0, 30 * MM, 30 * MM).buffer(0.5));
  for (const auto& g : groups) {
    for (const Stitch& s : g.stitches) ASSERT_TRUE(inside.contains(geos::Geometry::point(s.x, s.y)));
  }
}

// A 40 x 30 mm rectangle with a 10 x 8 mm hole, sewn in herringbone.
Design holed_rectangle(const std::string& tartan, const std::string& more) {
  // mm turns millimetres into a pixel string for the path data.
  auto mm = [](double v) { return std::to_string(v * MM); };
  // The second closed subpath traces the 10 x 8 mm hole from (12,10) to (22,18).
  const std::string d = "M 0,0 H " + mm(40) + " V " + mm(30) + " H 0 Z M " + mm(12) + "," + mm(10) + " V " + mm(18) +
                        " H " + mm(22) + " V " + mm(10) + " Z";
  return {testing::svg_document("<path id='p' d='" + d +
                                "' style='fill:#ff0000' velunda:fill_method='tartan_fill' "
                                "velunda:fill_underlay='false' velunda:tartan='" +
                                tartan + "' " + more + "/>")};
}

TEST(TartanFill, HerringboneSewsChevronsThatCoverTheShape) {
  struct Case {
    double rotate;
    const char* palette;
  };
  const Case cases[] = {
      {0.0, "(#d02020)/10.0 (#2040d0)/10.0"},
      {30.0, "(#0b2a6f)/8.0 (#1d7a2e)6.0 (#ffdf3a)3.0 (#b01010)/4.0"},
  };
  // The same outline is rebuilt as geometry, so the test can tell which 4 mm cells lie wholly
  // inside the sewn area.
  const geos::Geometry shape = geos::Geometry::box(0, 0, 40 * MM, 30 * MM).difference(
      geos::Geometry::box(12 * MM, 10 * MM, 22 * MM, 18 * MM));
  geos::PreparedGeometry prepared(shape.clone());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotate);
    auto d = holed_rectangle(R"({"palette":")" + std::string(c.palette) + R"(","rotate":)" +
                                 std::to_string(c.rotate) + "}",
                             "velunda:herringbone_width_mm='8' velunda:row_spacing_mm='0.5'");
    auto fill = d.fill();
    // Each non-travel stitch may be no longer than the element's own maximum, with 1e-6 of slack
    // for rounding.
    const double max_stitch = fill->max_stitch_length();
    auto groups = fill->to_stitch_groups(nullptr, nullptr);
    ASSERT_FALSE(groups.empty());

    // Thread per 4 mm cell, stitch angles weighted by length.
    const double cell = 4 * MM;
    // Thread length is summed per (column, row) cell, using the cell that contains each segment's
    // midpoint.
    std::map<std::pair<int, int>, double> thread;
    double total = 0.0, rising = 0.0, falling = 0.0;
    for (const auto& group : groups) {
      for (std::size_t i = 1; i < group.stitches.size(); ++i) {
        const Stitch& a = group.stitches[i - 1];
        const Stitch& b = group.stitches[i];
        if (is_travel(a) || is_travel(b)) continue;
        const double length = a.distance(b);
        EXPECT_LE(length, max_stitch + 1e-6) << a.x << "," << a.y << " - " << b.x << "," << b.y;
        const Point middle = (a + b) * 0.5;
        thread[{static_cast<int>(middle.x / cell), static_cast<int>(middle.y / cell)}] += length;
        total += length;
        // Row directions on the page, modulo 180 degrees, relative to the pattern.
        double angle = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / M_PI - c.rotate;
        angle = std::fmod(std::fmod(angle, 180.0) + 180.0, 180.0);
        // Segments within 5 degrees of 45 count as rising, and those within 5 degrees of 135 count
        // as falling.
        if (std::abs(angle - 45.0) <= 5.0) rising += length;
        if (std::abs(angle - 135.0) <= 5.0) falling += length;
      }
    }
    // Most thread lies in 45 degree chevron rows, both ways about equally.
    EXPECT_GT(rising + falling, 0.75 * total);
    EXPECT_GT(rising, 0.3 * total);
    EXPECT_GT(falling, 0.3 * total);

    // Every cell inside the shape gets thread, none far less than is usual.
    std::vector<double> inside;
    // Rows 0 to 6 give 70 cells below 28 mm, and row 7, which reaches 32 mm, is never contained.
    // The 9 cells overlapping the hole drop out, leaving 61.
    for (int i = 0; i < 10; ++i) {
      for (int j = 0; j < 8; ++j) {
        const geos::Geometry box = geos::Geometry::box(i * cell, j * cell, (i + 1) * cell, (j + 1) * cell);
        // operator[] inserts 0 for a cell without thread, so an empty cell drags sorted.front() to
        // zero and fails the check.
        if (!prepared.contains(box)) continue;
        inside.push_back(thread[{i, j}]);
      }
    }
    ASSERT_GT(inside.size(), 40u);
    std::vector<double> sorted = inside;
    std::sort(sorted.begin(), sorted.end());
    // For an even count this takes the upper of the two middle values.
    const double median = sorted[sorted.size() / 2];
    EXPECT_GT(sorted.front(), 0.5 * median) << "median " << median / MM << " mm";
    EXPECT_LT(sorted.back(), 2.0 * median) << "median " << median / MM << " mm";

    // Nothing in the hole.
    geos::PreparedGeometry hole(geos::Geometry::box(12 * MM, 10 * MM, 22 * MM, 18 * MM).buffer(-0.5));
    for (const auto& group : groups) {
      for (const Stitch& s : group.stitches) EXPECT_FALSE(hole.contains(geos::Geometry::point(s.x, s.y)));
    }
  }
}

TEST(TartanFill, WarningsForDefaultAndEmptyPatterns) {
  auto names = [](const Design& d) {
    std::vector<std::string> out;
    for (const auto& w : d.fill()->validation_warnings()) out.push_back(w->name());
    return out;
  };
  auto has = [](const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  // With no tartan attribute, the warning appears but stitches are still produced.
  auto plain = square("");
  EXPECT_TRUE(has(names(plain), "No customized pattern"));
  EXPECT_FALSE(plain.fill()->to_stitch_groups(nullptr, nullptr).empty());

  // Every stripe is marked '?', so nothing is sewn and a different warning replaces the
  // default-pattern one.
  auto hidden = square(R"({"palette":"(#FF0000)?4 (#0000FF)?4"})");
  EXPECT_TRUE(has(names(hidden), "No stripes to render"));
  EXPECT_FALSE(has(names(hidden), "No customized pattern"));
  EXPECT_TRUE(hidden.fill()->to_stitch_groups(nullptr, nullptr).empty());
}

TEST(TartanFill, BadPatternsGiveMessagesNotCrashes) {
  struct Case {
    const char* tartan;
    bool stitches;
  };
  // Each case states whether stitches are expected. None of them may throw.
  const Case cases[] = {
      {R"({"palette":""})", false},                          // empty code
      {R"({"palette":"(nosuchcolor)4 (#0000FF)4"})", true},  // unknown colour: hidden
      {R"({"palette":"XQ8 B8"})", true},                     // unknown letters: hidden
      {R"({"palette":"(#FF0000)0 (#0000FF)0"})", false},     // zero-width stripes
      {R"({"palette":"K4 W4","scale":0})", false},           // scaled to nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tartan);
    auto d = square(c.tartan);
    auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
    EXPECT_EQ(!groups.empty(), c.stitches);
  }
  // Settings that are not JSON stop the element with a message naming it.
  auto broken = square("{palette");
  try {
    broken.fill()->to_stitch_groups(nullptr, nullptr);
    // This line is reached only if no exception was thrown.
    ADD_FAILURE() << "no exception";
  } catch (const VelundaException& error) {
    EXPECT_NE(std::string(error.what()).find("tartan settings"), std::string::npos) << error.what();
  }
  // A sett far too fine for the shape is refused with a message.
  auto fine = square(R"({"palette":"...(#FF0000)0.0001 (#0000FF)0.0001...","min_stripe_width":0})");
  EXPECT_THROW(fine.fill()->to_stitch_groups(nullptr, nullptr), VelundaException);
}

TEST(TartanFill, SettOfThousandsOfStripesIsSewn) {
  std::string code;
  // The sett has 1000 stripes alternating 2 mm blue and 0.4 mm red, 500 of each and 1200 mm wide
  // in total.
  for (int i = 0; i < 1000; ++i) code += i % 2 ? "(#FF0000)0.4 " : "(#0000FF)2 ";
  auto d = square(R"({"palette":")" + code + R"("})");
  auto groups = d.fill()->to_stitch_groups(nullptr, nullptr);
  EXPECT_FALSE(groups.empty());
}

TEST(TartanRows, RowsPerThreadDealsBlocksToWarpAndWeft) {
  const bool expected2[] = {true, true, false, false, true, true, false, false};
  // With 2 rows per thread, rows go in blocks of two: warp, warp, weft, weft.
  for (std::size_t j = 0; j < 8; ++j) EXPECT_EQ(is_warp_row(j, 2), expected2[j]) << j;
  const bool expected1[] = {true, false, true, false};
  for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(is_warp_row(j, 1), expected1[j]) << j;
  // A row count of 0 behaves like 1.
  EXPECT_EQ(is_warp_row(1, 0), is_warp_row(1, 1));  // at least one row per thread
}

}  // namespace
}  // namespace velunda
