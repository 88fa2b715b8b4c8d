// The segment splitters. Positions are computed as fractions or distances
// along the segment and only then turned into points, so rounding never
// moves a point off the segment.
#include "stitches/split_segment.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "stitches/lerp.hpp"
#include "stitches/stitch_count.hpp"
#include "stitches/stitch_limits.hpp"
#include "utils/prng.hpp"

namespace velunda {

namespace {

bool is_finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Raises a piece length so that `span` needs at most MAX_STITCHES_PER_CALL pieces.
double bounded_piece_length(double piece_length, double span) {
  return std::max(piece_length, span / static_cast<double>(MAX_STITCHES_PER_CALL));
}

}  // namespace

std::vector<Point> split_segment_even_n(const Point& a, const Point& b, int n, double jitter,
                                        std::optional<std::string_view> seed) {
  std::vector<Point> points;
  if (n <= 1 || !is_finite(a) || !is_finite(b)) return points;
  const std::size_t count =
      std::min(static_cast<std::size_t>(n), static_cast<std::size_t>(MAX_STITCHES_PER_CALL));
  const double pieces = static_cast<double>(count);

  std::vector<double> fractions(count - 1);
  for (std::size_t k = 1; k < count; ++k) fractions[k - 1] = static_cast<double>(k) / pieces;
  if (seed) {
    std::vector<double> random = n_uniform_floats(count - 1, *seed);
    for (std::size_t k = 0; k + 1 < count; ++k) {
      fractions[k] += (2.0 * random[k] - 1.0) * jitter / pieces;
    }
    std::sort(fractions.begin(), fractions.end());
  }

  points.reserve(fractions.size());
  for (double f : fractions) {
    // A jitter above 1 could push a fraction past an end of the segment.
    points.push_back(lerp(a, b, std::clamp(f, 0.0, 1.0)));
  }
  return points;
}

std::vector<Point> split_segment_even_dist(const Point& a, const Point& b, double max_length,
                                           double jitter, std::optional<std::string_view> seed) {
  const double segment_length = a.distance(b);
  double pieces = pieces_needed(segment_length, max_length);
  if (!std::isfinite(segment_length) || !(max_length > 0.0) || !(pieces > 1.0)) return {};
  pieces = std::min(pieces, static_cast<double>(MAX_STITCHES_PER_CALL));
  return split_segment_even_n(a, b, static_cast<int>(pieces), jitter, seed);
}

std::vector<Point> split_segment_random_phase(const Point& a, const Point& b, double length,
                                              double jitter, std::string_view seed) {
  std::vector<Point> points;
  const double segment_length = a.distance(b);
  if (!std::isfinite(segment_length) || !std::isfinite(length) || !(length > 0.0)) return points;
  // Steps only average the length, so the bound leaves room for twice the
  // expected count; the hard stop below is never reached in practice.
  length = bounded_piece_length(length, 2.0 * segment_length);
  if (!std::isfinite(jitter)) jitter = 0.0;

  double position = length * uniform_floats(seed, "phase")[0];
  if (!(position < segment_length)) return points;
  points.push_back(lerp(a, b, position / segment_length));

  UniformFloats random = iter_uniform_floats(seed);
  // With jitter above 1 draws may step backwards and get skipped; the cap on
  // draws keeps even a pathological sequence finite.
  const std::size_t max_draws = 4 * MAX_STITCHES_PER_CALL;
  for (std::size_t draw = 0; draw < max_draws; ++draw) {
    double step = length * (1.0 + jitter * (2.0 * random() - 1.0));
    if (!(step > 0.0)) continue;
    position += step;
    if (position >= segment_length || points.size() == MAX_STITCHES_PER_CALL) break;
    points.push_back(lerp(a, b, position / segment_length));
  }
  return points;
}

std::vector<Point> split_segment_stagger_phase(const Point& a, const Point& b, double piece_length,
                                               double staggers, int segment_index, double lower,
                                               std::optional<double> upper) {
  std::vector<Point> points;
  const double segment_length = a.distance(b);
  if (!std::isfinite(segment_length) || !std::isfinite(piece_length) || !(piece_length > 0.0)) {
    return points;
  }
  piece_length = bounded_piece_length(piece_length, segment_length);
  const double upper_bound = upper.value_or(segment_length);

  double phase = 0.0;
  if (std::isfinite(staggers) && staggers != 0.0) {
    phase = std::fmod(static_cast<double>(segment_index) / staggers, 1.0);
    if (phase < 0.0) phase += 1.0;
  }

  for (std::size_t j = 0;; ++j) {
    double position = phase * piece_length + static_cast<double>(j) * piece_length;
    if (!(position < segment_length)) break;
    if (position > lower && position < upper_bound) {
      points.push_back(lerp(a, b, position / segment_length));
    }
  }
  return points;
}

}  // namespace velunda
