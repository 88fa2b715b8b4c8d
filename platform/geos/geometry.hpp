// Value-like geometries over the GEOS C API.
//
// `Geometry` owns one GEOS geometry (copying clones it, moving is cheap);
// `GeometryView` is a non-owning, read-only handle on a geometry owned by
// someone else, typically a member or ring of a Geometry. Every query and
// operation lives on GeometryView, so both kinds can be used alike; all
// operations return new Geometry values and never modify their inputs.
//
// Calls may come from any thread: each thread works on its own GEOS context.
// Failures are exceptions: GeosError for anything GEOS rejects (with GEOS's
// message), InvalidInput for arguments refused up front (non-finite
// coordinates or distances, wrong geometry types).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geos/errors.hpp"

struct GEOSGeom_t;  // GEOSGeometry of geos_c.h

namespace velunda::geos {

struct Coord {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Coord&) const = default;
};

struct Bounds {
  double minx = 0.0;
  double miny = 0.0;
  double maxx = 0.0;
  double maxy = 0.0;
  double width() const { return maxx - minx; }
  double height() const { return maxy - miny; }
  bool operator==(const Bounds&) const = default;
};

// Values match GEOS's type ids.
enum class GeometryType {
  Point = 0,
  LineString = 1,
  LinearRing = 2,
  Polygon = 3,
  MultiPoint = 4,
  MultiLineString = 5,
  MultiPolygon = 6,
  GeometryCollection = 7,
};

// "Point", "LineString", ... as GEOS and WKT name them.
const char* type_name(GeometryType type);

// Values match GEOS's buffer styles (join 1 round, 2 mitre, 3 bevel; cap
// 1 round, 2 flat, 3 square), so numeric style codes can be cast directly.
enum class JoinStyle { Round = 1, Mitre = 2, Bevel = 3 };
enum class CapStyle { Round = 1, Flat = 2, Square = 3 };

struct BufferParams {
  int quadsegs = 16;  // segments per quarter circle
  JoinStyle join = JoinStyle::Round;
  CapStyle cap = CapStyle::Round;
  double mitre_limit = 5.0;
  bool single_sided = false;
};

enum class PrecisionMode {
  ValidOutput = 0,    // snap to the grid and keep the result valid
  NoTopology = 1,     // snap each coordinate on its own
  KeepCollapsed = 2,  // keep components that collapse on the grid
};

// x' = a·x + b·y + xoff, y' = d·x + e·y + yoff
struct Affine {
  double a = 1.0, b = 0.0, d = 0.0, e = 1.0, xoff = 0.0, yoff = 0.0;
};

class Geometry;

class GeometryView {
 public:
  GeometryView() = default;
  explicit GeometryView(const GEOSGeom_t* g) : g_(g) {}
  // A view of a temporary would dangle at once.
  GeometryView(Geometry&&) = delete;

  // The GEOS handle, for the wrappers of this library; throws on null.
  const GEOSGeom_t* raw() const;
  bool is_null() const { return g_ == nullptr; }

  // ---- queries
  GeometryType type() const;
  std::string type_name() const;
  bool is_empty() const;
  bool is_valid() const;
  // GEOS's explanation: "Valid Geometry" or e.g. "Self-intersection[1 1]".
  std::string validity_reason() const;
  bool is_simple() const;
  bool is_closed() const;  // lines and rings
  bool is_ring() const;
  bool is_lineal() const;  // line string, ring or multi-line string
  bool is_polygonal() const;
  bool is_collection() const;  // multi-* and geometry collections
  double area() const;
  double length() const;
  // Throws GeosError for an empty geometry.
  Bounds bounds() const;
  std::size_t num_coordinates() const;
  Geometry centroid() const;
  Geometry representative_point() const;
  Geometry envelope() const;
  Geometry boundary() const;
  Geometry convex_hull() const;
  Geometry minimum_bounding_circle() const;
  double minimum_bounding_radius() const;

  // Coordinates of a point, line string or linear ring.
  std::vector<Coord> coords() const;
  Coord coord() const;  // a non-empty point
  double x() const { return coord().x; }
  double y() const { return coord().y; }

  // Polygon rings. Views into this geometry.
  GeometryView exterior() const&;
  std::size_t num_interiors() const;
  GeometryView interior(std::size_t i) const&;
  std::vector<GeometryView> interiors() const&;

  // Members of a collection; a single geometry counts as its one member.
  std::size_t num_geometries() const;
  GeometryView member(std::size_t i) const&;
  std::vector<GeometryView> members() const&;
  Geometry geometry_n(std::size_t i) const;  // a copy
  std::vector<Geometry> geometries() const;  // copies

  // Compact WKT; precision < 0 writes full precision.
  std::string to_wkt(int precision = -1) const;
  Geometry clone() const;

  // ---- operations
  Geometry make_valid() const;
  Geometry buffer(double distance, const BufferParams& params = {}) const;
  // Positive distances go to the left of the line. Uses the join style,
  // quadsegs and mitre limit of params.
  Geometry offset_curve(double distance, const BufferParams& params = {}) const;
  Geometry union_with(const GeometryView& other) const;
  Geometry unary_union() const;
  Geometry intersection(const GeometryView& other) const;
  Geometry difference(const GeometryView& other) const;
  Geometry symmetric_difference(const GeometryView& other) const;
  Geometry set_precision(double grid_size, PrecisionMode mode = PrecisionMode::ValidOutput) const;
  Geometry simplify(double tolerance, bool preserve_topology = true) const;
  // Polygons formed by the linework of the members: a geometry collection.
  Geometry polygonize() const;
  Geometry line_merge() const;
  Geometry snap(const GeometryView& reference, double tolerance) const;
  // GEOS densify: every segment split into equal parts no longer than tolerance.
  Geometry densify(double tolerance) const;
  // The Voronoi diagram of this geometry's vertices: its edges as a
  // multi-line string (only_edges), else its cells as a collection of
  // polygons. Tolerance snaps sites closer than it (0: none).
  Geometry voronoi_diagram(double tolerance = 0.0, bool only_edges = true) const;
  // Same splitting, applied to every line and ring of any geometry.
  Geometry segmentize(double max_segment_length) const;
  Geometry normalize() const;
  Geometry reverse() const;
  // Shells counter-clockwise and holes clockwise (in a y-up frame), or the
  // other way round; non-polygonal parts are unchanged.
  Geometry orient_polygons(bool exterior_cw = false) const;
  // The part of a line between two distances along it. Negative distances
  // count from the end; start > end gives the reversed part; distances are
  // clamped to the line. Equal distances give a point.
  Geometry line_substring(double start, double end, bool normalized = false) const;
  Geometry clip_by_rect(const Bounds& rect) const;
  Geometry affine_transform(const Affine& m) const;
  Geometry translate(double dx, double dy) const;
  Geometry scale(double sx, double sy, Coord origin) const;
  Geometry rotate(double angle_radians, Coord origin) const;

  // Distance along this line of the point on it nearest to `point`.
  double project(const GeometryView& point, bool normalized = false) const;
  // The point at a distance along this line (negative: from the end).
  Geometry interpolate(double distance, bool normalized = false) const;
  double distance(const GeometryView& other) const;
  double hausdorff_distance(const GeometryView& other) const;
  double hausdorff_distance(const GeometryView& other, double densify_fraction) const;
  // (point on this, point on other)
  std::pair<Coord, Coord> nearest_points(const GeometryView& other) const;

  // ---- predicates
  bool contains(const GeometryView& other) const;
  bool intersects(const GeometryView& other) const;
  bool touches(const GeometryView& other) const;
  bool within(const GeometryView& other) const;
  bool covers(const GeometryView& other) const;
  bool covered_by(const GeometryView& other) const;
  bool crosses(const GeometryView& other) const;
  bool overlaps(const GeometryView& other) const;
  bool disjoint(const GeometryView& other) const;
  bool equals(const GeometryView& other) const;  // topological equality
  bool equals_exact(const GeometryView& other, double tolerance = 0.0) const;

 protected:
  const GEOSGeom_t* g_ = nullptr;
};

class Geometry : public GeometryView {
 public:
  Geometry() = default;  // null; only assign to it
  Geometry(const Geometry& other);
  Geometry(Geometry&& other) noexcept : GeometryView(other.g_) { other.g_ = nullptr; }
  Geometry& operator=(const Geometry& other);
  Geometry& operator=(Geometry&& other) noexcept;
  ~Geometry();

  // Takes ownership of a GEOS geometry (for the wrappers of this library).
  static Geometry adopt(GEOSGeom_t* owned);
  // Gives up ownership.
  GEOSGeom_t* release();

  // ---- construction
  static Geometry from_wkt(std::string_view wkt);
  static Geometry point(Coord c);
  static Geometry point(double x, double y) { return point(Coord{x, y}); }
  static Geometry line_string(const std::vector<Coord>& coords);
  // Closes the ring when the last coordinate differs from the first.
  static Geometry linear_ring(const std::vector<Coord>& coords);
  static Geometry polygon(const std::vector<Coord>& shell,
                          const std::vector<std::vector<Coord>>& holes = {});
  // From rings (or closed line strings).
  static Geometry polygon(const GeometryView& shell, const std::vector<GeometryView>& holes = {});
  static Geometry box(double minx, double miny, double maxx, double maxy);
  static Geometry multi_point(const std::vector<Coord>& coords);
  static Geometry multi_line_string(const std::vector<std::vector<Coord>>& lines);
  // Members must be of the matching single type (rings count as lines).
  static Geometry multi_point(std::vector<Geometry> points);
  static Geometry multi_line_string(std::vector<Geometry> lines);
  static Geometry multi_polygon(std::vector<Geometry> polygons);
  static Geometry collection(std::vector<Geometry> members);
  // An empty geometry of any type.
  static Geometry empty(GeometryType type);

  // Rvalue views would dangle: ask a named Geometry instead.
  GeometryView exterior() const& { return GeometryView::exterior(); }
  GeometryView exterior() && = delete;
  GeometryView interior(std::size_t i) const& { return GeometryView::interior(i); }
  GeometryView interior(std::size_t i) && = delete;
  std::vector<GeometryView> interiors() const& { return GeometryView::interiors(); }
  std::vector<GeometryView> interiors() && = delete;
  GeometryView member(std::size_t i) const& { return GeometryView::member(i); }
  GeometryView member(std::size_t i) && = delete;
  std::vector<GeometryView> members() const& { return GeometryView::members(); }
  std::vector<GeometryView> members() && = delete;

 private:
  explicit Geometry(GEOSGeom_t* owned) : GeometryView(owned) {}
  void reset() noexcept;
};

// WKT for logs and test failure messages ("null" for a null geometry).
std::ostream& operator<<(std::ostream& os, const GeometryView& g);
std::ostream& operator<<(std::ostream& os, const Coord& c);

// Union of all the geometries at once.
Geometry unary_union(std::vector<Geometry> geometries);
// Polygons formed by the linework of all the geometries.
Geometry polygonize(std::vector<Geometry> lines);

}  // namespace velunda::geos
