// Geometry helpers over GEOS geometries and Point lists.
#include "utils/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace velunda {

using geos::Coord;
using geos::Geometry;
using geos::GeometryType;
using geos::GeometryView;

// ---------------------------------------------------------------- conversions

std::vector<Point> line_string_to_point_list(const GeometryView& line) {
  return coordinate_list_to_point_list(line.coords());
}

std::vector<Point> coordinate_list_to_point_list(const std::vector<std::pair<double, double>>& list) {
  std::vector<Point> points;
  points.reserve(list.size());
  for (const auto& c : list) points.push_back(Point::from_tuple(c));
  return points;
}

std::vector<Point> coordinate_list_to_point_list(const std::vector<Coord>& list) {
  std::vector<Point> points;
  points.reserve(list.size());
  for (const Coord& c : list) points.emplace_back(c.x, c.y);
  return points;
}

Point from_geos_point(const GeometryView& point) {
  Coord c = point.coord();
  return {c.x, c.y};
}

std::vector<Coord> point_list_to_coordinate_list(const std::vector<Point>& points) {
  std::vector<Coord> coords;
  coords.reserve(points.size());
  for (const Point& p : points) coords.push_back({p.x, p.y});
  return coords;
}

// ---------------------------------------------------------------- normalisation

namespace {

// Rings count as lines so that closed outlines are gathered and checked like open ones.
bool is_line(GeometryType t) { return t == GeometryType::LineString || t == GeometryType::LinearRing; }

// Appends the members of `thing` whose type passes `wanted`, looking inside
// multi-geometries and collections.
template <class Wanted>
void gather(const GeometryView& thing, const Wanted& wanted, std::vector<Geometry>& out) {
  // Empty geometries contribute nothing, even when their type matches.
  if (thing.is_empty()) return;
  GeometryType t = thing.type();
  if (wanted(t)) {
    // Rings inside multi-line strings are plain lines.
    out.push_back(t == GeometryType::LinearRing ? Geometry::line_string(thing.coords()) : thing.clone());
  } else if (thing.is_collection()) {
    // Recursion reaches nested collections at any depth; members that are neither wanted nor
    // collections are dropped.
    for (const GeometryView& m : thing.members()) gather(m, wanted, out);
  }
}

}  // namespace

Geometry ensure_multi_line_string(const GeometryView& thing, double min_size) {
  // The input is copied as it is only when no size filter applies; with min_size > 0 even a
  // multi-line string is rebuilt so that its short members can be dropped.
  if (thing.type() == GeometryType::MultiLineString && min_size <= 0) return thing.clone();
  std::vector<Geometry> lines;
  gather(thing, is_line, lines);
  if (min_size > 0) {
    // The negated test also drops lines exactly min_size long: with min_size 1, a line of length 1
    // goes.
    std::erase_if(lines, [min_size](const Geometry& l) { return !(l.length() > min_size); });
  }
  return Geometry::multi_line_string(std::move(lines));
}

Geometry ensure_multi_polygon(const GeometryView& thing, double min_size) {
  if (thing.type() == GeometryType::MultiPolygon && min_size <= 0) return thing.clone();
  std::vector<Geometry> polygons;
  gather(thing, [](GeometryType t) { return t == GeometryType::Polygon; }, polygons);
  if (min_size > 0) {
    std::erase_if(polygons, [min_size](const Geometry& p) { return !(p.area() > min_size); });
  }
  return Geometry::multi_polygon(std::move(polygons));
}

Geometry ensure_multi_point(const GeometryView& thing) {
  if (thing.type() == GeometryType::MultiPoint) return thing.clone();
  std::vector<Geometry> points;
  // Points nested in collections are gathered; input without points gives an empty multi-point.
  gather(thing, [](GeometryType t) { return t == GeometryType::Point; }, points);
  return Geometry::multi_point(std::move(points));
}

Geometry ensure_geometry_collection(const GeometryView& thing) {
  // An empty input gives an empty collection before its type is looked at.
  if (thing.is_empty()) return Geometry::collection({});
  GeometryType t = thing.type();
  if (t == GeometryType::GeometryCollection) return thing.clone();
  // Multi-geometries become a collection holding their members.
  if (thing.is_collection()) return Geometry::collection(thing.geometries());
  std::vector<Geometry> one;
  one.push_back(thing.clone());
  return Geometry::collection(std::move(one));
}

Geometry ensure_polygon(const GeometryView& thing) {
  GeometryType t = thing.type();
  if (t == GeometryType::Polygon) return thing.clone();
  // Other input is first reduced to its polygons, so a collection of polygons and lines yields one
  // of its polygons.
  Geometry polygons = ensure_multi_polygon(thing);
  std::vector<GeometryView> members = polygons.members();
  if (members.empty()) return Geometry::empty(GeometryType::Polygon);
  std::size_t best = 0;
  double best_area = members[0].area();
  for (std::size_t i = 1; i < members.size(); ++i) {
    double a = members[i].area();
    // Strict greater-than keeps the earlier polygon when areas are equal.
    if (a > best_area) {
      best = i;
      best_area = a;
    }
  }
  return members[best].clone();
}

// ---------------------------------------------------------------- lines

namespace {

void require_line(const GeometryView& line, const char* what) {
  GeometryType t = line.type();
  if (!is_line(t)) {
    // Polygons, points and collections are refused with invalid_argument naming the calling
    // operation.
    throw std::invalid_argument(std::string(what) + " needs a line string, not a " + line.type_name());
  }
}

double segment_length(const Coord& a, const Coord& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

std::pair<LinePiece, LinePiece> cut(const GeometryView& line, double distance, bool normalized) {
  require_line(line, "cut");
  std::vector<Coord> coords = line.coords();
  double length = 0.0;
  // The length is summed segment by segment, the same way the walk below sums it, so the walk ends
  // on exactly this value.
  for (std::size_t i = 1; i < coords.size(); ++i) length += segment_length(coords[i - 1], coords[i]);
  if (normalized) distance *= length;
  auto whole = [&] { return Geometry::line_string(coords); };
  if (distance <= 0.0) return {std::nullopt, whole()};
  if (distance >= length) return {whole(), std::nullopt};

  double travelled = 0.0;
  for (std::size_t i = 1; i < coords.size(); ++i) {
    double before = travelled;
    double seg = segment_length(coords[i - 1], coords[i]);
    travelled += seg;
    // A cut on a vertex gives both halves that vertex: on (0,0),(10,0),(10,10) at distance 10, the
    // pieces are (0,0),(10,0) and (10,0),(10,10).
    if (travelled == distance) {
      std::vector<Coord> first(coords.begin(), coords.begin() + i + 1);
      std::vector<Coord> second(coords.begin() + i, coords.end());
      return {Geometry::line_string(first), Geometry::line_string(second)};
    }
    if (travelled > distance) {
      // t is the fraction of the current segment up to the cut. At distance 15 on that line,
      // before is 10 and seg is 10, so t is 0.5 and the cut point is (10,5).
      double t = (distance - before) / seg;
      const Coord& a = coords[i - 1];
      const Coord& b = coords[i];
      Coord cut_point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      std::vector<Coord> first(coords.begin(), coords.begin() + i);
      first.push_back(cut_point);
      std::vector<Coord> second{cut_point};
      second.insert(second.end(), coords.begin() + i, coords.end());
      return {Geometry::line_string(first), Geometry::line_string(second)};
    }
  }
  // Rounding left the distance a hair short of the summed length.
  return {whole(), std::nullopt};
}

std::vector<LinePiece> cut_multiple(const GeometryView& line, std::vector<double> distances,
                                    bool normalized) {
  require_line(line, "cut_multiple");
  // Fractions are of the whole line, not of the piece that remains after
  // earlier cuts, so they are turned into lengths once, up front.
  if (normalized) {
    double length = line.length();
    for (double& d : distances) d *= length;
  }
  // Sorting lets each cut apply to the last piece, with the distance measured from where that
  // piece starts.
  std::sort(distances.begin(), distances.end());

  std::vector<LinePiece> pieces;
  pieces.emplace_back(Geometry::line_string(line.coords()));
  std::size_t absent_at_end = 0;
  double distance_so_far = 0.0;
  for (double distance : distances) {
    // The last piece is always the part not yet cut; it is taken off and replaced by its halves.
    LinePiece last = std::move(pieces.back());
    pieces.pop_back();
    auto [before, after] = cut(*last, distance - distance_so_far);
    bool has_after = after.has_value();
    // distance_so_far advances only when the piece was split. A cut at its start leaves before
    // absent and the offset unchanged, so equal distances put an absent piece between them.
    if (has_after && before) distance_so_far += before->length();
    pieces.push_back(std::move(before));
    if (has_after) {
      pieces.push_back(std::move(after));
    } else {
      ++absent_at_end;
    }
  }
  // Absent end pieces are appended here as empty optionals, keeping the count at one more than the
  // distances: three pieces in the example above.
  pieces.resize(pieces.size() + absent_at_end);
  return pieces;
}

Geometry roll_linear_ring(const GeometryView& ring, double distance) {
  require_line(ring, "roll_linear_ring");
  auto [before, after] = cut(ring, distance);
  // A cut at or past either end would not move the start, so the ring is returned unchanged.
  if (!before || !after) return ring.clone();
  std::vector<Coord> rolled = after->coords();
  std::vector<Coord> head = before->coords();
  // The first point of before is the old start, which already ends after on a closed ring, so it
  // is skipped. Rolling (0,0),(10,0),(10,10),(0,0) by 10 gives (10,0),(10,10),(0,0),(10,0).
  rolled.insert(rolled.end(), head.begin() + 1, head.end());
  if (ring.type() == GeometryType::LinearRing) return Geometry::linear_ring(rolled);
  return Geometry::line_string(rolled);
}

Geometry reverse_line_string(const GeometryView& line) {
  require_line(line, "reverse_line_string");
  std::vector<Coord> coords = line.coords();
  std::reverse(coords.begin(), coords.end());
  // The result keeps the input's kind, ring or line string.
  if (line.type() == GeometryType::LinearRing) return Geometry::linear_ring(coords);
  return Geometry::line_string(coords);
}

std::pair<Point, Point> offset_points(const Point& pos1, const Point& pos2,
                                      std::pair<double, double> offset_px,
                                      std::pair<double, double> offset_proportional) {
  double d = pos1.distance(pos2);
  // Points closer than 0.0001 are returned unchanged, since there is hardly a direction between
  // them to move along.
  if (d < 0.0001) return {pos1, pos2};
  double a = offset_px.first + d * offset_proportional.first;
  double b = offset_px.second + d * offset_proportional.second;
  // Example: with d 10 and a = b = −8, the sum is −16, so both scale by 10/16 to −5 and the points
  // meet at the midpoint.
  if (a + b < -d) {
    // Pulled together too far: let the points meet rather than cross.
    double factor = -d / (a + b);
    a *= factor;
    b *= factor;
  }
  // A positive a moves pos1 away from pos2, and a positive b moves pos2 away from pos1.
  return {pos1 + (pos1 - pos2).unit() * a, pos2 + (pos2 - pos1).unit() * b};
}

}  // namespace velunda
