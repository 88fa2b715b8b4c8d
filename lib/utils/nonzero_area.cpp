// Nonzero-rule area by faces: node the rings' linework, build its faces, and
// keep each face whose interior point the rings wind around.
#include "utils/nonzero_area.hpp"

#include <algorithm>

#include "utils/geometry.hpp"

namespace velunda {

namespace {

// The bounding box of one ring, used to skip rings that cannot wind around a probe point. contains
// includes the edges.
struct RingBox {
  double minx, miny, maxx, maxy;
  bool contains(const Point& p) const { return p.x >= minx && p.x <= maxx && p.y >= miny && p.y <= maxy; }
};

// ring must not be empty, since front() is read; nonzero_area passes only rings of at least three
// points.
RingBox box_of(const std::vector<Point>& ring) {
  RingBox b{ring.front().x, ring.front().y, ring.front().x, ring.front().y};
  for (const Point& p : ring) {
    b.minx = std::min(b.minx, p.x), b.maxx = std::max(b.maxx, p.x);
    b.miny = std::min(b.miny, p.y), b.maxy = std::max(b.maxy, p.y);
  }
  return b;
}

// Which side of the line a-b the point lies on (>0 left).
double side(const Point& a, const Point& b, const Point& p) {
  // The cross product of b - a and p - a: a = (0,0), b = (1,0) and p = (0,1) give 1*1 - 0*0 = 1,
  // so p is on the left.
  return (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
}

}  // namespace

int winding_number(const std::vector<Point>& ring, const Point& p) {
  int winding = 0;
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point& a = ring[i];
    const Point& b = ring[(i + 1) % n];
    if (a.y <= p.y) {
      if (b.y > p.y && side(a, b, p) > 0) ++winding;
    } else if (b.y <= p.y && side(a, b, p) < 0) {
      --winding;
    }
  }
  return winding;
}

geos::Geometry nonzero_area(const std::vector<std::vector<Point>>& rings) {
  // Pointers to the rings actually used, so that boxes and winding numbers refer to the same rings
  // that built the linework.
  std::vector<const std::vector<Point>*> used;
  std::vector<geos::Geometry> lines;
  for (const auto& ring : rings) {
    if (ring.size() < 3) continue;
    std::vector<geos::Coord> coords = point_list_to_coordinate_list(ring);
    // Closes the ring for polygonize, which builds faces only from closed linework.
    if (!(coords.front() == coords.back())) coords.push_back(coords.front());
    lines.push_back(geos::Geometry::line_string(coords));
    used.push_back(&ring);
  }
  if (lines.empty()) return geos::Geometry::empty(geos::GeometryType::Polygon);
  std::vector<RingBox> boxes;
  boxes.reserve(used.size());
  for (const auto* ring : used) boxes.push_back(box_of(*ring));

  // Union nodes the linework where rings cross or share edges.
  const geos::Geometry noded = geos::unary_union(std::move(lines));
  // Each face of the noded linework lies wholly on one side of every ring, so one interior point
  // decides the whole face.
  const geos::Geometry faces = noded.polygonize();
  std::vector<geos::Geometry> inside;
  for (const geos::GeometryView& face : faces.members()) {
    if (face.is_empty() || face.area() <= 0) continue;
    // The representative point lies inside the face, so the winding sum is that of the face's
    // interior.
    const Point probe = from_geos_point(face.representative_point());
    int winding = 0;
    for (std::size_t i = 0; i < used.size(); ++i)
      if (boxes[i].contains(probe)) winding += winding_number(*used[i], probe);
    // The face is a view into faces, so it is cloned to own it.
    if (winding != 0) inside.push_back(face.clone());
  }
  if (inside.empty()) return geos::Geometry::empty(geos::GeometryType::Polygon);
  // The union merges neighbouring kept faces back into whole polygons.
  return geos::unary_union(std::move(inside));
}

}  // namespace velunda
