// The visible layer of a satin column: classic satin, "E" stitch, "S" stitch
// and zig-zag over the column's needle pairs, the three methods that split
// stitches longer than the maximum, and short stitches that thin out the
// inside of tight curves.
#include <algorithm>
#include <cmath>

#include "elements/satin_column.hpp"
#include "exceptions.hpp"
#include "stitches/split_segment.hpp"
#include "utils/geometry.hpp"
#include "utils/prng.hpp"

namespace velunda {

namespace {

// The distance along a-b of p's projection onto that line.
double projection_along(const Point& a, const Point& b, const Point& p) {
  // Returns the scalar projection of p onto a-b, or 0 for a zero-length a-b. For example, a=(0,0),
  // b=(4,0), p=(1,3) gives 1.
  Point d = b - a;
  double len = d.length();
  if (len == 0) return 0.0;
  return ((p - a) * d) / len;
}

}  // namespace

// The seed combines the element's random seed, a fixed label and the row, so each segment's splits
// repeat across runs for the same element.
std::string SatinColumn::split_seed(int row) const { return join_args(random_seed(), "satin-split", row); }

SatinColumn::SplitPoints SatinColumn::get_split_points(const Point& a, const Point& b, const Point& a_short,
                                                       const Point& b_short, std::optional<double> max_stitch_length,
                                                       std::optional<int> count, double jitter, bool random_phase,
                                                       std::optional<double> min_split_length,
                                                       std::optional<std::string> seed, int row_num,
                                                       bool from_end) const {
  // Without a maximum there are no split points and no count.
  if (!max_stitch_length) return {};
  const double maximum = *max_stitch_length;
  std::string method = split_method();
  if (method == "default") {
    double minimum = min_split_length.value_or(maximum);
    // A segment no longer than the minimum gets no points but counts as one piece. The minimum
    // falls back to the maximum.
    if (a.distance(b) <= minimum) return {{}, 1};
    std::optional<std::string_view> seed_view;
    if (seed) seed_view = *seed;
    // Random-phase points are placed between the short endpoints. A first or last point closer
    // than min_stitch_len to the full endpoint is dropped, but at least one point is kept. No
    // count is reported.
    if (random_phase) {
      std::vector<Point> points =
          split_segment_random_phase(a_short, b_short, maximum, jitter, seed ? std::string_view(*seed) : "");
      if (points.size() > 1 && points.front().distance(a) < min_stitch_len()) points.erase(points.begin());
      if (points.size() > 1 && points.back().distance(b) < min_stitch_len()) points.pop_back();
      return {points, std::nullopt};
    }
    // A given count forces that many pieces, which is how do_satin matches the return stitch to
    // the previous row. Otherwise the count is points + 1, so 3 points give 4 pieces.
    if (count) return {split_segment_even_n(a, b, *count, jitter, seed_view), count};
    std::vector<Point> points = split_segment_even_dist(a, b, maximum, jitter, seed_view);
    int pieces = static_cast<int>(points.size()) + 1;
    return {std::move(points), pieces};
  }

  // Non-default methods split only above the maximum, and only the staggered method uses more than
  // one stagger.
  const double staggers = method == "staggered" ? split_staggers() : 1.0;
  if (a.distance(b) <= maximum) return {};
  Point start = a, end = b, start_short = a_short, end_short = b_short;
  // from_end staggers from b's side, and the reversal afterwards restores a-to-b order. lower and
  // upper place the short endpoints along the segment as bounds for the split points.
  if (from_end) {
    std::swap(start, end);
    std::swap(start_short, end_short);
  }
  double lower = projection_along(start, end, start_short);
  double upper = projection_along(start, end, end_short);
  std::vector<Point> points = split_segment_stagger_phase(start, end, maximum, staggers, row_num, lower, upper);
  if (from_end) std::reverse(points.begin(), points.end());
  return {std::move(points), std::nullopt};
}

// Only odd rows are shortened, and only at ends lying within short_stitch_distance of the previous
// row's matching end. Such ends are crowded, as on the inside of a curve.
SatinPairs SatinColumn::inset_short_stitches_sawtooth(const SatinPairs& pairs) const {
  const double distance = short_stitch_distance();
  const double inset = std::min(short_stitch_inset(), 0.5);
  if (distance == 0 || inset == 0) return pairs;
  const auto maximum = max_stitch_length();
  const bool limit = split_method() == "default" && maximum && !random_split_phase();
  SatinPairs out = pairs;
  for (std::size_t i = 1; i < pairs.size(); i += 2) {
    const auto& [a, b] = pairs[i];
    const auto& [previous_a, previous_b] = pairs[i - 1];
    // The inset is capped at half the row. With default splitting, a maximum and no random phase,
    // it is further capped at a third of the maximum. For example, length 6, inset 0.3 and maximum
    // 4 give min(1.8, 1.33).
    double length = inset * a.distance(b);
    if (limit) length = std::min(length, *maximum / 3);
    double inset1 = a.distance(previous_a) < distance ? length : 0.0;
    double inset2 = b.distance(previous_b) < distance ? length : 0.0;
    out[i] = offset_points(a, b, {-inset1, -inset2}, {0, 0});
  }
  return out;
}

StitchGroup SatinColumn::do_top_layer_stitch_group() const {
  std::string method = satin_method();
  if (method == "e_stitch") return do_e_stitch();
  if (method == "s_stitch") return do_s_stitch();
  if (method == "zigzag") return do_zigzag();
  // Any other method name falls back to classic satin.
  return do_satin();
}

StitchGroup SatinColumn::do_satin() const {
  auto percent = pull_compensation_percent();
  SatinPairs pairs =
      plot_points_on_rails(zigzag_spacing(), pull_compensation_px(), {percent.first / 100, percent.second / 100}, true);
  SatinPairs shorts = inset_short_stitches_sawtooth(pairs);
  const auto maximum = max_stitch_length();
  const double jitter = random_split_jitter();
  const bool phase = random_split_phase();
  const auto minimum = min_random_split_length();
  const StitchTags edge{"satin_column", "satin_column_edge"};
  const StitchTags split{"satin_column", "satin_split_stitch"};

  StitchGroup group;
  group.color = color();
  group.stitches.reserve(pairs.size() * 2);
  std::optional<int> previous_count;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const int row = static_cast<int>(i);
    const auto& [a, b] = pairs[i];
    const auto& [a_short, b_short] = shorts[i];
    // Each row after the first begins with a return stitch from the previous b to this a. It is
    // split from the end into the same count as the previous forward stitch. Return and forward
    // stitches use seeds and rows 2*row and 2*row+1, so no two share one.
    if (i > 0) {
      auto back = get_split_points(pairs[i - 1].second, a, shorts[i - 1].second, a_short, maximum, previous_count, jitter, phase,
                                   minimum, split_seed(2 * row), 2 * row, true);
      group.add_stitches(back.points, split);
    }
    group.add_stitch(a_short, edge);
    auto forward = get_split_points(a, b, a_short, b_short, maximum, std::nullopt, jitter, phase, minimum,
                                    split_seed(2 * row + 1), 2 * row + 1);
    group.add_stitches(forward.points, split);
    previous_count = forward.count;
    group.add_stitch(b_short, edge);
  }
  // An odd center walk reverses the whole layer so that it starts from the other end.
  if (center_walk_is_odd()) std::reverse(group.stitches.begin(), group.stitches.end());
  return group;
}

StitchGroup SatinColumn::do_e_stitch() const {
  auto percent = pull_compensation_percent();
  const double spacing = zigzag_spacing();
  SatinPairs pairs =
      plot_points_on_rails(spacing, pull_compensation_px(), {percent.first / 100, percent.second / 100}, true);
  SatinPairs shorts = inset_short_stitches_sawtooth(pairs);
  const auto maximum = max_stitch_length();
  const double jitter = random_split_jitter();
  const bool phase = random_split_phase();
  const auto minimum = min_random_split_length();
  const StitchTags edge_left{"edge", "left"};
  const StitchTags edge{"edge"};
  const StitchTags split{"split_stitch"};

  StitchGroup group;
  group.color = color();
  std::optional<Point> previous_a;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    check_stop_flag();
    const int row = static_cast<int>(i);
    const auto& [a, b] = pairs[i];
    const auto& [a_short, b_short] = shorts[i];
    auto tooth = get_split_points(a, b, a_short, b_short, maximum, std::nullopt, jitter, phase, minimum,
                                  split_seed(2 * row + 1), 2 * row + 1);
    // The link from the previous a is split only when the row spacing itself exceeds the maximum.
    if (previous_a && maximum && spacing > *maximum) {
      group.add_stitches(get_split_points(*previous_a, a, *previous_a, a, maximum).points, split);
    }
    group.add_stitch(a_short, edge_left);
    group.add_stitches(tooth.points, split);
    group.add_stitch(b_short, edge);
    // The return to a reuses the tooth's split points in reverse order.
    std::vector<Point> back(tooth.points.rbegin(), tooth.points.rend());
    group.add_stitches(back, split);
    group.add_stitch(a_short, edge);
    previous_a = a_short;
  }
  if (center_walk_is_odd()) std::reverse(group.stitches.begin(), group.stitches.end());
  // satin_column and e_stitch are added to every stitch here, on top of the per-stitch edge and
  // split tags.
  group.add_tags(StitchTags{"satin_column", "e_stitch"});
  return group;
}

StitchGroup SatinColumn::do_s_stitch() const {
  auto percent = pull_compensation_percent();
  const double spacing = zigzag_spacing();
  SatinPairs pairs =
      plot_points_on_rails(spacing, pull_compensation_px(), {percent.first / 100, percent.second / 100}, true);
  SatinPairs shorts = inset_short_stitches_sawtooth(pairs);
  const auto maximum = max_stitch_length();
  const double jitter = random_split_jitter();
  const bool phase = random_split_phase();
  const auto minimum = min_random_split_length();

  StitchGroup group;
  group.color = color();
  std::optional<Point> previous_end;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    check_stop_flag();
    const int row = static_cast<int>(i);
    const auto& [a, b] = pairs[i];
    const auto& [a_short, b_short] = shorts[i];
    std::vector<Point> points{a_short};
    auto split =
        get_split_points(a, b, a_short, b_short, maximum, std::nullopt, jitter, phase, minimum, split_seed(row), row);
    points.insert(points.end(), split.points.begin(), split.points.end());
    points.push_back(b_short);
    // Even rows run b to a and odd rows run a to b, so consecutive rows alternate direction. This
    // row version uses seed and row number row rather than 2*row.
    if (i % 2 == 0) std::reverse(points.begin(), points.end());
    if (previous_end && maximum && spacing > *maximum) {
      group.add_stitches(get_split_points(*previous_end, points.front(), *previous_end, points.front(), maximum).points);
    }
    group.add_stitches(points);
    previous_end = points.back();
  }
  if (center_walk_is_odd()) std::reverse(group.stitches.begin(), group.stitches.end());
  group.add_tags(StitchTags{"satin_column", "s_stitch"});
  return group;
}

StitchGroup SatinColumn::do_zigzag() const {
  auto percent = pull_compensation_percent();
  SatinPairs placed = plot_points_on_rails(zigzag_spacing() / 2, pull_compensation_px(),
                                           {percent.first / 100, percent.second / 100}, true);
  // Alternate rails give the corners; two corners make one diagonal stroke.
  SatinPairs strokes;
  // Stroke i joins pair 2i's first rail point to pair 2i+1's second. For example, 5 placed pairs
  // give strokes (0,1) and (2,3), and the last pair is unused.
  for (std::size_t i = 0; i + 1 < placed.size(); i += 2) {
    strokes.emplace_back(placed[i].first, placed[i + 1].second);
  }
  SatinPairs shorts = inset_short_stitches_sawtooth(strokes);
  const auto maximum = max_stitch_length();
  const double jitter = random_split_jitter();
  const bool phase = random_split_phase();
  const auto minimum = min_random_split_length();
  const StitchTags split{"satin_column", "zigzag_split_stitch"};

  StitchGroup group;
  group.color = color();
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    check_stop_flag();
    const int row = static_cast<int>(i);
    const auto& [a, b] = strokes[i];
    const auto& [a_short, b_short] = shorts[i];
    // The step from the previous stroke's end to this stroke's start is split from the end, like
    // the return stitches in do_satin.
    if (i > 0) {
      auto step = get_split_points(strokes[i - 1].second, a, shorts[i - 1].second, a_short, maximum, std::nullopt,
                                   jitter, phase, minimum, split_seed(2 * row), 2 * row, true);
      group.add_stitches(step.points, split);
    }
    // The stroke corners are added without tags, and only the split points are tagged.
    group.add_stitch(a_short);
    auto stroke = get_split_points(a, b, a_short, b_short, maximum, std::nullopt, jitter, phase, minimum,
                                   split_seed(2 * row + 1), 2 * row + 1);
    group.add_stitches(stroke.points, split);
    group.add_stitch(b_short);
  }
  if (center_walk_is_odd()) std::reverse(group.stitches.begin(), group.stitches.end());
  return group;
}

}  // namespace velunda
