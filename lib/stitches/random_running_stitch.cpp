// The random running stitch: lengths drawn per stitch from the seeded
// sequence, with a random phase at the start of every curve.
#include "stitches/random_running_stitch.hpp"

#include <algorithm>
#include <cmath>

#include "exceptions.hpp"
#include "stitches/lerp.hpp"
#include "stitches/running_stitch_walk.hpp"
#include "utils/prng.hpp"

namespace velunda {

using namespace running_stitch_walk;

namespace {

// Zero, negative, infinite and NaN jitter all become 0, giving fixed lengths while the first
// stitch is still drawn at random.
double usable_jitter(double jitter) { return std::isfinite(jitter) && jitter > 0.0 ? jitter : 0.0; }

}  // namespace

std::vector<Point> random_running_stitch(std::span<const Point> points, double stitch_length,
                                         double tolerance, double jitter, std::string_view seed) {
  PreparedPath path;
  std::vector<Point> stitches;
  // When begin_stitching reports false, stitches is returned as it left it.
  if (!begin_stitching(path, points, stitch_length, stitches, 0)) return stitches;
  tolerance = usable_tolerance(tolerance);
  jitter = usable_jitter(jitter);

  stitches.push_back(path.points.front());
  std::size_t k = 0;
  // Curve k is seeded from the seed and k, so each curve's lengths depend only on its index and
  // the seed.
  for (auto [first, last] : curve_ranges(path.points, 2.0 * tolerance)) {
    check_stop_flag();
    stitch_curve_randomly_into(path.points.subspan(first, last - first + 1), stitch_length, tolerance,
                               jitter, join_args(seed, k), stitches);
    ++k;
  }
  return stitches;
}

std::vector<Point> stitch_curve_randomly(std::span<const Point> points, double stitch_length,
                                         double tolerance, double jitter, std::string_view seed) {
  PreparedPath path;
  std::vector<Point> stitches;
  if (!begin_stitching(path, points, stitch_length, stitches, 1)) return stitches;
  stitch_curve_randomly_into(path.points, stitch_length, usable_tolerance(tolerance),
                             usable_jitter(jitter), seed, stitches);
  return stitches;
}

namespace running_stitch_walk {

void stitch_curve_randomly_into(std::span<const Point> curve, double stitch_length, double tolerance,
                                double jitter, std::string_view seed, std::vector<Point>& out) {
  if (curve.size() < 2) return;
  // The lower bound is clamped at 0 so a jitter above 1 cannot give negative lengths; length 10
  // with jitter 0.3 gives 7 to 13.
  const double min_length = std::max(0.0, stitch_length * (1.0 - jitter));
  const double max_length = stitch_length * (1.0 + jitter);

  Point last = curve[0];
  std::size_t i = 1;
  double shortened = 0.0;
  UniformFloats random = iter_uniform_floats(seed);
  while (true) {
    double r = random();
    // The same r scales both factors: a short draw is short in both.
    double length = lerp(shortened, 1.0, r) * lerp(min_length, max_length, r);
    auto [end, next] = guarded_take_stitch(last, curve, i, length, tolerance);
    // An end equal to the last point adds no duplicate stitch.
    if (end && *end != last) {
      out.push_back(*end);
      // The ratio of the stitch taken to the length planned, capped at 1: a planned 10 cut to 4
      // gives 0.4, so the next factor lies between 0.4 and 1.
      shortened = length > 0.0 ? std::min(last.distance(*end) / length, 1.0) : 1.0;
      last = *end;
    }
    if (!next) break;
    i = *next;
  }
}

}  // namespace running_stitch_walk

}  // namespace velunda
