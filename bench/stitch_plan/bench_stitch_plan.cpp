// Stitch plan assembly of a large design: 1,000,000 stitches in 200 groups
// of 12 colours, with half-stitch locks at both ends, some trims and stops,
// and short stitches for the filter to remove.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "stitch_plan/stitch_plan.hpp"

namespace {

using velunda::LockPosition;
using velunda::LockStitch;
using velunda::Point;
using velunda::StitchGroup;
using velunda::StitchTags;
using velunda::ThreadColor;

constexpr int GROUPS = 200;
constexpr int STITCHES_PER_GROUP = 5000;
constexpr int COLORS = 12;

std::vector<StitchGroup> make_design() {
  std::vector<ThreadColor> palette;
  for (int c = 0; c < COLORS; ++c)
    palette.emplace_back(20.0 * c, 255.0 - 20.0 * c, (70.0 * c) - 255.0 * std::floor(70.0 * c / 255.0));
  StitchTags tags{"fill_row", "auto_fill"};
  std::vector<StitchGroup> groups;
  groups.reserve(GROUPS);
  for (int g = 0; g < GROUPS; ++g) {
    StitchGroup group;
    // Runs of three groups share a colour, so same-colour travel happens.
    group.color = palette[(g / 3) % COLORS];
    group.lock_stitches = {LockStitch(LockPosition::start, "half_stitch", 100, 2.6),
                           LockStitch(LockPosition::end, "half_stitch", 100, 2.6)};
    group.trim_after = g % 7 == 0;
    group.stop_after = g % 50 == 49;
    group.stitches.reserve(STITCHES_PER_GROUP);
    Point origin((g % 20) * 150.0, (g / 20) * 150.0);
    for (int i = 0; i < STITCHES_PER_GROUP; ++i) {
      // Rows of 50 stitches, 2.5 user units apart; every tenth stitch is
      // almost on top of the one before it.
      double x = (i % 50) * 2.5 + ((i % 10 == 9) ? -2.45 : 0.0);
      double y = (i / 50) * 1.5;
      group.add_stitch(origin + Point(x, y), tags);
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

void BM_StitchGroupsToStitchPlan(benchmark::State& state) {
  const std::vector<StitchGroup> groups = make_design();
  std::size_t stitches = 0;
  for (auto _ : state) {
    velunda::StitchPlan plan = velunda::stitch_groups_to_stitch_plan(groups);
    stitches = plan.num_stitches();
    benchmark::DoNotOptimize(plan);
  }
  state.counters["input_stitches"] = double(GROUPS) * STITCHES_PER_GROUP;
  state.counters["plan_stitches"] = double(stitches);
  state.SetItemsProcessed(state.iterations() * GROUPS * STITCHES_PER_GROUP);
}
BENCHMARK(BM_StitchGroupsToStitchPlan)->Unit(benchmark::kMillisecond);

}  // namespace
