/*
 * Cuts polylines wherever they cross themselves or each other, touch, overlap or come within
 * LINE_SPLIT_DISTANCE, keeping each piece's element index. The work has three passes: each cleaned
 * line is cut at its own crossings into pieces with bounding boxes; every pair of pieces whose
 * boxes are near adds cut points to both; then each piece is cut at those points. Cut points are
 * copied exactly onto piece ends, so two lines meeting at a point end on identical coordinates.
 * The length, projection and substring helpers are also used by the router.
 */
#include "stitches/utils/line_segments.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "exceptions.hpp"

namespace velunda {

namespace {

// Tolerance for parameters along a segment; for cross products it is scaled by the square of the
// longer segment length (at least 1).
constexpr double EPSILON = 1e-9;

// Starts inverted at infinity, so the first include sets all four bounds and an empty box is near
// nothing.
struct Box {
  double minx = std::numeric_limits<double>::infinity();
  double miny = std::numeric_limits<double>::infinity();
  double maxx = -std::numeric_limits<double>::infinity();
  double maxy = -std::numeric_limits<double>::infinity();
  void include(const Point& p) {
    minx = std::min(minx, p.x);
    miny = std::min(miny, p.y);
    maxx = std::max(maxx, p.x);
    maxy = std::max(maxy, p.y);
  }
  // True when the gap between the boxes on each axis is at most distance; x ranges [0,10] and
  // [55,60] with distance 50 pass, since 55 - 50 = 5 <= 10.
  bool near(const Box& o, double distance) const {
    return minx - distance <= o.maxx && o.minx - distance <= maxx && miny - distance <= o.maxy &&
           o.miny - distance <= maxy;
  }
};

// The z part of the 2D cross product: zero for parallel vectors.
double cross(const Point& a, const Point& b) { return a.x * b.y - a.y * b.x; }

// The point of segment a-b nearest to p.
Point nearest_on_segment(const Point& p, const Point& a, const Point& b) {
  Point ab = b - a;
  double len2 = ab * ab;
  // t is the projection parameter clamped to [0,1] so the result stays on the segment; p=(5,5) on
  // (0,0)-(10,0) gives t=0.5 and (5,0). A zero-length segment gives a.
  double t = len2 > 0.0 ? std::clamp(((p - a) * ab) / len2, 0.0, 1.0) : 0.0;
  return a + ab * t;
}

// Where segments p1-p2 and q1-q2 meet: nothing, one point, or the two ends
// of their overlap.
std::vector<Point> segment_intersection(const Point& p1, const Point& p2, const Point& q1, const Point& q2) {
  const Point r = p2 - p1, s = q2 - q1;
  const double denominator = cross(r, s);
  const double scale = std::max({r.length(), s.length(), 1.0});
  if (std::abs(denominator) <= EPSILON * scale * scale) {
    // Parallel: an overlap when collinear.
    if (std::abs(cross(q1 - p1, r)) > EPSILON * scale * scale) return {};
    const double rr = r * r;
    // A zero-length p meets nothing here.
    if (rr <= 0.0) return {};
    // Parameters of q's ends along p; clipping them to [0,1] leaves the overlap.
    double t0 = ((q1 - p1) * r) / rr, t1 = ((q2 - p1) * r) / rr;
    if (t0 > t1) std::swap(t0, t1);
    const double lo = std::max(0.0, t0), hi = std::min(1.0, t1);
    if (lo > hi + EPSILON) return {};
    if (hi - lo <= EPSILON) return {p1 + r * lo};
    return {p1 + r * lo, p1 + r * hi};
  }
  // t runs along p and u along q; p (0,0)-(2,0) and q (1,-1)-(1,1) give denominator 4, t = u = 0.5
  // and the point (1,0).
  const double t = cross(q1 - p1, s) / denominator;
  const double u = cross(q1 - p1, r) / denominator;
  if (t < -EPSILON || t > 1.0 + EPSILON || u < -EPSILON || u > 1.0 + EPSILON) return {};
  // Ends that meet keep their exact coordinates, so both lines share them.
  if (std::abs(t) <= EPSILON) return {p1};
  if (std::abs(t - 1.0) <= EPSILON) return {p2};
  if (std::abs(u) <= EPSILON) return {q1};
  if (std::abs(u - 1.0) <= EPSILON) return {q2};
  // t may lie up to EPSILON outside [0,1], so it is clamped back onto p.
  return {p1 + r * std::clamp(t, 0.0, 1.0)};
}

// Drops non-finite points and points equal to the one before.
std::vector<Point> cleaned(const std::vector<Point>& points) {
  std::vector<Point> out;
  for (const Point& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (!out.empty() && out.back() == p) continue;
    out.push_back(p);
  }
  return out;
}

// A place to cut a line: its distance along the line and the exact point
// the cut piece ends on (shared with the other line met there).
struct Cut {
  double distance;
  Point point;
};

// The line cut at the given places; pieces of MIN_PIECE_LENGTH or less are
// dropped.
std::vector<std::vector<Point>> cut_at(const std::vector<Point>& points, std::vector<Cut> cuts) {
  const double length = line_length(points);
  // Clamping keeps cuts on the line; the stable sort keeps equal cuts in the order given.
  for (Cut& cut : cuts) cut.distance = std::clamp(cut.distance, 0.0, length);
  std::stable_sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.distance < b.distance; });
  // The line's own ends unless a cut lies on them.
  std::vector<Cut> places;
  // Needs a non-empty line; the start is added only when no cut sits at distance 0.
  if (cuts.empty() || cuts.front().distance > EPSILON) places.push_back({0.0, points.front()});
  for (const Cut& cut : cuts) {
    // Cuts within EPSILON of the previous place are dropped, e.g. the same point found from two
    // lines; cuts 4 and 4.0000000001 on a line of length 10 give places 0, 4 and 10.
    if (!places.empty() && cut.distance - places.back().distance <= EPSILON) continue;
    places.push_back(cut);
  }
  if (places.back().distance < length - EPSILON) places.push_back({length, points.back()});
  std::vector<std::vector<Point>> out;
  for (std::size_t i = 1; i < places.size(); ++i) {
    if (places[i].distance - places[i - 1].distance <= MIN_PIECE_LENGTH) continue;
    std::vector<Point> piece = line_substring(points, places[i - 1].distance, places[i].distance);
    if (piece.size() < 2) continue;
    // The interpolated ends are replaced by the cut points so neighbouring pieces and the other
    // line share them exactly.
    piece.front() = places[i - 1].point;
    piece.back() = places[i].point;
    out.push_back(std::move(piece));
  }
  return out;
}

// A piece from the first pass with the cut points the second pass gives it.
struct Piece {
  ElementLine line;
  Box box;
  std::vector<Cut> splits;
};

Box box_of(const std::vector<Point>& points) {
  Box box;
  for (const Point& p : points) box.include(p);
  return box;
}

}  // namespace

double line_length(const std::vector<Point>& points) {
  double total = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) total += points[i - 1].distance(points[i]);
  return total;
}

double project_onto_line(const std::vector<Point>& points, const Point& p) {
  // With fewer than two points there is no segment, so the distance is 0.
  if (points.size() < 2) return 0.0;
  double best = std::numeric_limits<double>::infinity();
  double best_distance_along = 0.0;
  double along = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Point& a = points[i - 1];
    const Point& b = points[i];
    const Point nearest = nearest_on_segment(p, a, b);
    const double d = nearest.distance(p);
    // Strict comparison: on ties the earlier segment wins.
    if (d < best) {
      best = d;
      best_distance_along = along + a.distance(nearest);
    }
    along += a.distance(b);
  }
  return best_distance_along;
}

std::vector<Point> line_substring(const std::vector<Point>& points, double start, double end) {
  std::vector<Point> out;
  if (points.empty()) return out;
  double along = 0.0;
  // Reads along by reference, so it interpolates within the current segment.
  auto at = [&](std::size_t i, double d) {
    const Point& a = points[i - 1];
    const Point& b = points[i];
    const double len = a.distance(b);
    const double t = len > 0.0 ? std::clamp((d - along) / len, 0.0, 1.0) : 0.0;
    return a + (b - a) * t;
  };
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double len = points[i - 1].distance(points[i]);
    const double next = along + len;
    // Starts at the first segment whose end reaches start; a start beyond the line's length gives
    // an empty result.
    if (out.empty() && start <= next) out.push_back(at(i, start));
    if (!out.empty()) {
      // Points (0,0),(10,0),(10,10) with start 5 and end 15 give (5,0),(10,0),(10,5); an end
      // beyond the length stops at the last vertex.
      if (end <= next) {
        Point last = at(i, end);
        if (!(last == out.back())) out.push_back(last);
        return out;
      }
      if (!(points[i] == out.back())) out.push_back(points[i]);
    }
    along = next;
  }
  return out;
}

std::vector<ElementLine> split_lines_at_crossings(const std::vector<ElementLine>& lines) {
  // 1. Each line cut at its own crossings.
  std::vector<Piece> pieces;
  for (const auto& line : lines) {
    check_stop_flag();
    std::vector<Point> points = cleaned(line.points);
    if (points.size() < 2) continue;
    std::vector<double> along = {0.0};
    // Cumulative distance to each vertex, so a crossing's distance is along[i] plus its offset on
    // segment i.
    for (std::size_t i = 1; i < points.size(); ++i) along.push_back(along.back() + points[i - 1].distance(points[i]));
    std::vector<Cut> splits;
    const std::size_t segments = points.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
      // Starting at i + 2 skips neighbouring segments, whose shared vertex would count as a
      // crossing.
      for (std::size_t j = i + 2; j < segments; ++j) {
        for (const Point& x : segment_intersection(points[i], points[i + 1], points[j], points[j + 1])) {
          // A closed line meets itself at its start: that is no crossing.
          if (i == 0 && j + 1 == segments && x.distance(points.front()) < EPSILON) continue;
          // Each self-crossing cuts the line twice, once at each pass through the point.
          splits.push_back({along[i] + points[i].distance(x), x});
          splits.push_back({along[j] + points[j].distance(x), x});
        }
      }
    }
    for (auto& part : cut_at(points, splits)) {
      Piece piece;
      piece.box = box_of(part);
      piece.line = ElementLine{std::move(part), line.element};
      pieces.push_back(std::move(piece));
    }
  }

  // 2. Split points where pieces meet or come close.
  for (std::size_t a = 0; a < pieces.size(); ++a) {
    check_stop_flag();
    for (std::size_t b = a + 1; b < pieces.size(); ++b) {
      Piece& first = pieces[a];
      Piece& second = pieces[b];
      // The box test skips pairs that cannot be within LINE_SPLIT_DISTANCE.
      if (!first.box.near(second.box, LINE_SPLIT_DISTANCE)) continue;
      const auto& p = first.line.points;
      const auto& q = second.line.points;
      std::vector<Point> meeting;
      double nearest = std::numeric_limits<double>::infinity();
      Point near_p, near_q;
      for (std::size_t i = 1; i < p.size(); ++i) {
        for (std::size_t j = 1; j < q.size(); ++j) {
          auto crossing = segment_intersection(p[i - 1], p[i], q[j - 1], q[j]);
          if (!crossing.empty()) {
            meeting.insert(meeting.end(), crossing.begin(), crossing.end());
            // A nearest of 0 marks that the pieces meet; later segment pairs that do not cross
            // then skip the distance work.
            nearest = 0.0;
            continue;
          }
          if (nearest == 0.0) continue;
          // Segments that do not cross are nearest at an endpoint of one of them, so four
          // endpoint-to-segment distances find it.
          for (const auto& [point, a0, a1, from_p] :
               {std::tuple{p[i - 1], q[j - 1], q[j], true}, std::tuple{p[i], q[j - 1], q[j], true},
                std::tuple{q[j - 1], p[i - 1], p[i], false}, std::tuple{q[j], p[i - 1], p[i], false}}) {
            const Point other = nearest_on_segment(point, a0, a1);
            const double d = point.distance(other);
            if (d < nearest) {
              nearest = d;
              // near_p always lies on the first piece and near_q on the second.
              near_p = from_p ? point : other;
              near_q = from_p ? other : point;
            }
          }
        }
      }
      if (nearest > LINE_SPLIT_DISTANCE) continue;
      // Pieces that only come close are each cut at their own nearest point.
      if (meeting.empty()) {
        first.splits.push_back({project_onto_line(p, near_p), near_p});
        second.splits.push_back({project_onto_line(q, near_q), near_q});
      } else {
        for (const Point& x : meeting) {
          first.splits.push_back({project_onto_line(p, x), x});
          second.splits.push_back({project_onto_line(q, x), x});
        }
      }
    }
  }

  // 3. Each piece cut at its split points.
  std::vector<ElementLine> out;
  // A piece without split points comes back whole when it is longer than MIN_PIECE_LENGTH.
  for (const auto& piece : pieces) {
    for (auto& part : cut_at(piece.line.points, piece.splits)) out.push_back({std::move(part), piece.line.element});
  }
  return out;
}

}  // namespace velunda
