// Line operations that GEOS 3.11 lacks (segmentize, orient polygons, line
// substring), built on the coordinates of the geometry's lines and rings.
#include <algorithm>
#include <cmath>
#include <functional>

#include "geos/context.hpp"
#include "geos/geometry.hpp"
#include "geos/internal.hpp"

namespace velunda::geos {

namespace {

// Tells the per-line callback what kind of coordinate list it is given, so one function can treat
// polygon shells and holes differently from free lines and stand-alone rings.
enum class Role { Line, Ring, Shell, Hole };

using LineMap = std::function<std::vector<Coord>(const std::vector<Coord>&, Role)>;

// Rebuilds g with the coordinates of every line and ring passed through fn;
// points and empty parts are copied as they are.
Geometry map_linework(const GeometryView& g, const LineMap& fn) {
  // Empty geometries return before the type switch, so an empty top-level geometry never reaches
  // fn.
  if (g.is_empty()) return g.clone();
  switch (g.type()) {
    case GeometryType::Point:
    case GeometryType::MultiPoint:
      return g.clone();
    case GeometryType::LineString:
      return Geometry::line_string(fn(g.coords(), Role::Line));
    case GeometryType::LinearRing:
      return Geometry::linear_ring(fn(g.coords(), Role::Ring));
    case GeometryType::Polygon: {
      Geometry shell = Geometry::linear_ring(fn(g.exterior().coords(), Role::Shell));
      std::vector<Geometry> holes;
      for (const GeometryView& h : g.interiors()) {
        holes.push_back(Geometry::linear_ring(fn(h.coords(), Role::Hole)));
      }
      return detail::make_polygon(std::move(shell), std::move(holes));
    }
    // Every other type is handled as a collection: each member goes through the same fn, recursing
    // into nesting, and the result keeps the original collection type.
    default: {
      std::vector<Geometry> members;
      for (const GeometryView& m : g.members()) members.push_back(map_linework(m, fn));
      return detail::make_collection(g.type(), std::move(members));
    }
  }
}

// Twice the signed area: positive for counter-clockwise rings in a y-up frame.
double signed_area2(const std::vector<Coord>& ring) {
  // Shoelace sum over consecutive pairs; rings are closed, so the last pair already covers the
  // closing edge. Unit square (0,0),(1,0),(1,1),(0,1),(0,0) gives 0+1+1+0 = 2, twice its area,
  // positive.
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
  }
  return sum;
}

// cum[i] is the length along the line from the first vertex to vertex i, so cum.back() is the
// total; (0,0),(3,4),(3,10) gives 0, 5, 11. An empty input gives an empty vector, so callers check
// for emptiness first.
std::vector<double> cumulative_lengths(const std::vector<Coord>& coords) {
  std::vector<double> cum(coords.size(), 0.0);
  for (std::size_t i = 1; i < coords.size(); ++i) {
    cum[i] = cum[i - 1] + std::hypot(coords[i].x - coords[i - 1].x, coords[i].y - coords[i - 1].y);
  }
  return cum;
}

// The point at distance d (0 <= d <= total) along the line.
Coord point_along(const std::vector<Coord>& coords, const std::vector<double>& cum, double d) {
  if (d <= 0) return coords.front();
  if (d >= cum.back()) return coords.back();
  // First vertex strictly beyond d; the point lies on the segment before it.
  std::size_t i = static_cast<std::size_t>(std::upper_bound(cum.begin(), cum.end(), d) - cum.begin());
  const Coord& a = coords[i - 1];
  const Coord& b = coords[i];
  double seg = cum[i] - cum[i - 1];
  double t = seg > 0 ? (d - cum[i - 1]) / seg : 0.0;
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

Geometry GeometryView::segmentize(double max_segment_length) const {
  // The finiteness check must come first because NaN fails every comparison and would get past the
  // <= 0 test.
  detail::require_finite(max_segment_length, "the maximum segment length");
  if (max_segment_length <= 0) throw InvalidInput("the maximum segment length must be positive");
  return map_linework(*this, [max_segment_length](const std::vector<Coord>& coords, Role) {
    std::vector<Coord> out;
    out.reserve(coords.size());
    for (std::size_t i = 0; i < coords.size(); ++i) {
      if (i > 0) {
        const Coord& a = coords[i - 1];
        const Coord& b = coords[i];
        double len = std::hypot(b.x - a.x, b.y - a.y);
        // Each segment is cut into ceil(len/max) equal pieces: len 10 with max 3 gives 4 pieces,
        // inserting points at 2.5, 5 and 7.5. Segments no longer than max, including zero-length
        // ones, get no new points, and every original vertex is kept.
        double parts = std::ceil(len / max_segment_length);
        for (double k = 1; k < parts; ++k) {
          out.push_back({a.x + (b.x - a.x) * k / parts, a.y + (b.y - a.y) * k / parts});
        }
      }
      out.push_back(coords[i]);
    }
    return out;
  });
}

Geometry GeometryView::orient_polygons(bool exterior_cw) const {
  return map_linework(*this, [exterior_cw](const std::vector<Coord>& coords, Role role) {
    if (role != Role::Shell && role != Role::Hole) return coords;
    // Shells want counter-clockwise exactly when exterior_cw is false, and holes exactly when it
    // is true. Lines and stand-alone rings are returned unchanged.
    bool want_ccw = (role == Role::Shell) != exterior_cw;
    double area2 = signed_area2(coords);
    // A ring with zero area has no orientation, so it is left as it is. Reversing a closed ring
    // keeps it closed.
    if (area2 == 0.0 || (area2 > 0) == want_ccw) return coords;
    return std::vector<Coord>(coords.rbegin(), coords.rend());
  });
}

Geometry GeometryView::line_substring(double start, double end, bool normalized) const {
  detail::require_finite(start, "the substring start");
  detail::require_finite(end, "the substring end");
  GeometryType t = type();
  if (t != GeometryType::LineString && t != GeometryType::LinearRing) {
    throw InvalidInput("line_substring needs a line string, not a " + type_name());
  }
  std::vector<Coord> pts = coords();
  if (pts.empty()) return Geometry::empty(GeometryType::LineString);

  std::vector<double> cum = cumulative_lengths(pts);
  double length = cum.back();
  // Scaling happens before negatives are wrapped, so a normalized -0.25 means a quarter of the
  // length from the end.
  if (normalized) {
    start *= length;
    end *= length;
  }
  if (start < 0) start += length;
  if (end < 0) end += length;
  // Clamping comes after wrapping, so values below -length end up at 0. Example with length 11:
  // start -3 becomes 8 and end 2 stays 2; the two are swapped to 2..8, and the output is reversed
  // so it runs from 8 to 2.
  start = std::clamp(start, 0.0, length);
  end = std::clamp(end, 0.0, length);

  bool reversed = start > end;
  if (reversed) std::swap(start, end);
  // Equal positions, including a zero-length line, give a point instead of a line string.
  if (start == end) return Geometry::point(point_along(pts, cum, start));

  std::vector<Coord> out;
  out.push_back(point_along(pts, cum, start));
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // The strict bounds keep a vertex lying exactly at start or end from being added twice,
    // because point_along already returns it.
    if (cum[i] > start && cum[i] < end) out.push_back(pts[i]);
  }
  out.push_back(point_along(pts, cum, end));
  if (reversed) std::reverse(out.begin(), out.end());
  return Geometry::line_string(out);
}

}  // namespace velunda::geos
