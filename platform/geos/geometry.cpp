// Geometry ownership, construction, WKT and the read-only queries.
#include "geos/geometry.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "geos/context.hpp"
#include "geos/internal.hpp"

namespace velunda::geos {

using detail::Context;
using detail::CoordSeqPtr;
using detail::GeometryPtr;

// ---------------------------------------------------------------- internals

namespace detail {

// Throws InvalidInput for NaN and for both infinities; the message puts the caller's label first,
// e.g. "a point's x must be a finite number".
void require_finite(double value, std::string_view what) {
  if (!std::isfinite(value)) {
    throw InvalidInput(std::string(what) + " must be a finite number");
  }
}

// One non-finite x or y anywhere rejects the whole list; an empty list passes.
void require_finite(const std::vector<Coord>& coords) {
  for (const Coord& c : coords) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) {
      throw InvalidInput("coordinates must be finite numbers");
    }
  }
}

// Returns a sequence the caller owns until a geometry constructor takes it. The count limit exists
// because GEOS counts coordinates in an unsigned int, and the cast below is only lossless after
// this check. The two zero flags ask for plain x/y with no Z or M.
GEOSCoordSequence* make_coord_seq(const Context& ctx, const std::vector<Coord>& coords) {
  require_finite(coords);
  if (coords.size() > std::numeric_limits<unsigned int>::max()) {
    throw InvalidInput("too many coordinates");
  }
  // GEOS reads an interleaved buffer: {(1,2),(3,4)} becomes [1, 2, 3, 4].
  std::vector<double> buffer;
  buffer.reserve(coords.size() * 2);
  for (const Coord& c : coords) {
    buffer.push_back(c.x);
    buffer.push_back(c.y);
  }
  return ctx.check(GEOSCoordSeq_copyFromBuffer_r(ctx, buffer.data(),
                                                 static_cast<unsigned int>(coords.size()), 0, 0),
                   "creating a coordinate sequence");
}

// Reverses make_coord_seq: reads the size, copies the interleaved values out, and pairs them back
// into Coords. The size is widened to size_t before doubling so the product cannot wrap in
// unsigned int.
std::vector<Coord> seq_coords(const Context& ctx, const GEOSCoordSequence* seq) {
  unsigned int size = 0;
  ctx.check_status(GEOSCoordSeq_getSize_r(ctx, seq, &size), "reading coordinates");
  std::vector<double> buffer(static_cast<std::size_t>(size) * 2);
  // A zero-length sequence skips the copy and yields an empty vector.
  if (size > 0) {
    ctx.check_status(GEOSCoordSeq_copyToBuffer_r(ctx, seq, buffer.data(), 0, 0),
                     "reading coordinates");
  }
  std::vector<Coord> coords(size);
  for (std::size_t i = 0; i < size; ++i) coords[i] = {buffer[2 * i], buffer[2 * i + 1]};
  return coords;
}

// GEOS type ids 0 through 7 line up with GeometryType; anything outside that range, including
// GEOS's negative failure answer, throws GeosError with GEOS's message.
GeometryType type_of(const Context& ctx, const GEOSGeometry* g) {
  int id = GEOSGeomTypeId_r(ctx, g);
  if (id < 0 || id > 7) ctx.fail("reading the geometry type");
  return static_cast<GeometryType>(id);
}

// Non-throwing twin of require_finite, so the caller can choose its own message.
static bool all_finite(const std::vector<Coord>& coords) {
  for (const Coord& c : coords) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
  }
  return true;
}

// Walks a geometry of any depth and throws InvalidInput at the first non-finite coordinate.
// Geometries read from text thus meet the same rule as those built from Coords. Empty geometries
// and empty parts are accepted without reading anything.
void require_finite_geometry(const Context& ctx, const GEOSGeometry* g) {
  if (GEOSisEmpty_r(ctx, g) == 1) return;
  switch (type_of(ctx, g)) {
    case GeometryType::Point:
    case GeometryType::LineString:
    case GeometryType::LinearRing: {
      const GEOSCoordSequence* seq = ctx.check(GEOSGeom_getCoordSeq_r(ctx, g), "reading coordinates");
      if (!all_finite(seq_coords(ctx, seq))) throw InvalidInput("coordinates must be finite numbers");
      return;
    }
    // A polygon has no sequence of its own, so its exterior and each interior ring are checked
    // through the LinearRing case.
    case GeometryType::Polygon: {
      require_finite_geometry(ctx, ctx.check(GEOSGetExteriorRing_r(ctx, g), "reading a ring"));
      int n = GEOSGetNumInteriorRings_r(ctx, g);
      for (int i = 0; i < n; ++i) {
        require_finite_geometry(ctx, ctx.check(GEOSGetInteriorRingN_r(ctx, g, i), "reading a ring"));
      }
      return;
    }
    // The four collection types recurse into each member, and a member may itself be a collection.
    default: {
      int n = GEOSGetNumGeometries_r(ctx, g);
      for (int i = 0; i < n; ++i) {
        require_finite_geometry(ctx, ctx.check(GEOSGetGeometryN_r(ctx, g, i), "reading a member"));
      }
      return;
    }
  }
}

// Every member is validated before any ownership moves, so a throw leaves the vector intact to
// free its geometries. The type cast relies on GeometryType sharing GEOS's ids; this function does
// not check that members match the type, as the public multi_* builders do that.
Geometry make_collection(GeometryType type, std::vector<Geometry> members) {
  for (const Geometry& m : members) {
    if (m.is_null()) throw InvalidInput("a member geometry is null");
  }
  if (members.size() > std::numeric_limits<unsigned int>::max()) {
    throw InvalidInput("too many member geometries");
  }
  Context ctx;
  // No members gives an empty collection of the requested type rather than a call with a
  // zero-length array.
  if (members.empty()) {
    return Geometry::adopt(ctx.check(GEOSGeom_createEmptyCollection_r(ctx, static_cast<int>(type)),
                                     "creating an empty collection"));
  }
  std::vector<GEOSGeometry*> raw;
  raw.reserve(members.size());
  // GEOS takes ownership of the members.
  for (Geometry& m : members) raw.push_back(m.release());
  return Geometry::adopt(ctx.check(
      GEOSGeom_createCollection_r(ctx, static_cast<int>(type), raw.data(),
                                  static_cast<unsigned int>(raw.size())),
      "creating a collection"));
}

// Both shell and holes must already be non-null LinearRings, and that is checked before release.
// GEOS then owns all of them inside the new polygon.
Geometry make_polygon(Geometry shell, std::vector<Geometry> holes) {
  auto ring_type_ok = [](const Geometry& r) {
    return !r.is_null() && r.type() == GeometryType::LinearRing;
  };
  if (!ring_type_ok(shell)) throw InvalidInput("a polygon shell must be a linear ring");
  for (const Geometry& h : holes) {
    if (!ring_type_ok(h)) throw InvalidInput("a polygon hole must be a linear ring");
  }
  Context ctx;
  std::vector<GEOSGeometry*> raw_holes;
  raw_holes.reserve(holes.size());
  for (Geometry& h : holes) raw_holes.push_back(h.release());
  GEOSGeometry* raw_shell = shell.release();
  // With no holes a null array is passed, since data() of an empty vector need not point anywhere.
  return Geometry::adopt(ctx.check(
      GEOSGeom_createPolygon_r(ctx, raw_shell, raw_holes.empty() ? nullptr : raw_holes.data(),
                               static_cast<unsigned int>(raw_holes.size())),
      "creating a polygon"));
}

}  // namespace detail

using detail::require_finite;
using detail::seq_coords;
using detail::type_of;

// The fallback covers values cast from integers outside the eight enumerators.
const char* type_name(GeometryType type) {
  switch (type) {
    case GeometryType::Point: return "Point";
    case GeometryType::LineString: return "LineString";
    case GeometryType::LinearRing: return "LinearRing";
    case GeometryType::Polygon: return "Polygon";
    case GeometryType::MultiPoint: return "MultiPoint";
    case GeometryType::MultiLineString: return "MultiLineString";
    case GeometryType::MultiPolygon: return "MultiPolygon";
    case GeometryType::GeometryCollection: return "GeometryCollection";
  }
  return "Unknown";
}

// ---------------------------------------------------------------- ownership

const GEOSGeom_t* GeometryView::raw() const {
  // Every query goes through here, so a default-constructed or moved-from Geometry throws
  // GeosError instead of handing null to GEOS.
  if (g_ == nullptr) throw GeosError("null geometry used");
  return g_;
}

// Deep copy: a null source gives a null copy, otherwise GEOS clones the geometry.
Geometry::Geometry(const Geometry& other) : GeometryView() {
  if (other.g_ != nullptr) g_ = other.clone().release();
}

// Copy-then-move: if cloning throws, *this keeps its old geometry.
Geometry& Geometry::operator=(const Geometry& other) {
  if (this != &other) {
    Geometry copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// The self-move guard matters because reset would free the very pointer about to be taken over.
Geometry& Geometry::operator=(Geometry&& other) noexcept {
  if (this != &other) {
    reset();
    g_ = other.g_;
    other.g_ = nullptr;
  }
  return *this;
}

Geometry::~Geometry() { reset(); }

// g_ is stored as const in the view, so the deleter needs the const_cast; nulling it makes a
// second reset or the destructor a no-op.
void Geometry::reset() noexcept {
  if (g_ != nullptr) {
    detail::GeometryDeleter{}(const_cast<GEOSGeometry*>(g_));
    g_ = nullptr;
  }
}

// Refusing null here keeps the rule that a Geometry built by a factory is never null.
Geometry Geometry::adopt(GEOSGeom_t* owned) {
  if (owned == nullptr) throw GeosError("null geometry adopted");
  return Geometry(owned);
}

// The caller becomes responsible for freeing the result; this object is left null, and releasing a
// null Geometry returns null.
GEOSGeom_t* Geometry::release() {
  GEOSGeometry* g = const_cast<GEOSGeometry*>(g_);
  g_ = nullptr;
  return g;
}

// Throws through raw() on a null view; the result is independent of this geometry's owner.
Geometry GeometryView::clone() const {
  Context ctx;
  return Geometry::adopt(ctx.check(GEOSGeom_clone_r(ctx, raw()), "clone"));
}

// ---------------------------------------------------------------- construction

Geometry Geometry::from_wkt(std::string_view wkt) {
  Context ctx;
  detail::WKTReaderPtr reader(ctx.check(GEOSWKTReader_create_r(ctx), "creating a WKT reader"));
  // The view need not be null-terminated, and GEOS wants a C string, so it is copied.
  std::string text(wkt);
  Geometry g = adopt(ctx.check(GEOSWKTReader_read_r(ctx, reader.get(), text.c_str()), "reading WKT"));
  // If this throws, g's destructor frees the parsed geometry, and the reader is freed by its
  // unique_ptr either way.
  detail::require_finite_geometry(ctx, g.raw());
  return g;
}

// Both coordinates are checked before a context is opened or anything is allocated.
Geometry Geometry::point(Coord c) {
  require_finite(c.x, "a point's x");
  require_finite(c.y, "a point's y");
  Context ctx;
  return adopt(ctx.check(GEOSGeom_createPointFromXY_r(ctx, c.x, c.y), "creating a point"));
}

// Zero coordinates gives an empty line string; one is refused; two or more go to GEOS.
Geometry Geometry::line_string(const std::vector<Coord>& coords) {
  if (coords.empty()) return empty(GeometryType::LineString);
  if (coords.size() == 1) throw InvalidInput("a line string needs at least two coordinates");
  Context ctx;
  GEOSCoordSequence* seq = detail::make_coord_seq(ctx, coords);
  // The line takes ownership of the sequence.
  return adopt(ctx.check(GEOSGeom_createLineString_r(ctx, seq), "creating a line string"));
}

// Closes a copy when the ends differ: (0,0),(1,0),(1,1) gains (0,0) and its four coordinates pass,
// while (0,0),(1,0) becomes three and is refused. The count is taken after closing and compares
// Coords exactly.
Geometry Geometry::linear_ring(const std::vector<Coord>& coords) {
  if (coords.empty()) return empty(GeometryType::LinearRing);
  std::vector<Coord> closed = coords;
  if (closed.front() != closed.back()) closed.push_back(closed.front());
  if (closed.size() < 4) throw InvalidInput("a linear ring needs at least three distinct coordinates");
  Context ctx;
  GEOSCoordSequence* seq = detail::make_coord_seq(ctx, closed);
  return adopt(ctx.check(GEOSGeom_createLinearRing_r(ctx, seq), "creating a linear ring"));
}

Geometry Geometry::polygon(const std::vector<Coord>& shell,
                           const std::vector<std::vector<Coord>>& holes) {
  // An empty shell gives an empty polygon only if there are no holes.
  if (shell.empty()) {
    if (!holes.empty()) throw InvalidInput("a polygon with holes needs a shell");
    return empty(GeometryType::Polygon);
  }
  std::vector<Geometry> hole_rings;
  hole_rings.reserve(holes.size());
  // Each hole goes through linear_ring, so open holes are closed too; every ring is built before
  // GEOS receives any.
  for (const auto& h : holes) hole_rings.push_back(linear_ring(h));
  return detail::make_polygon(linear_ring(shell), std::move(hole_rings));
}

// Linear rings are cloned; line strings are rebuilt through linear_ring from their coordinates,
// which closes them if open; any other type is refused. The inputs stay untouched.
Geometry Geometry::polygon(const GeometryView& shell, const std::vector<GeometryView>& holes) {
  auto as_ring = [](const GeometryView& r) {
    GeometryType t = r.type();
    if (t == GeometryType::LinearRing) return r.clone();
    if (t == GeometryType::LineString) return linear_ring(r.coords());
    throw InvalidInput("polygon rings must be linear rings or closed line strings");
  };
  if (shell.is_empty()) {
    if (!holes.empty()) throw InvalidInput("a polygon with holes needs a shell");
    return empty(GeometryType::Polygon);
  }
  std::vector<Geometry> hole_rings;
  hole_rings.reserve(holes.size());
  for (const auto& h : holes) hole_rings.push_back(as_ring(h));
  return detail::make_polygon(as_ring(shell), std::move(hole_rings));
}

// Four corners in order; linear_ring adds the closing fifth, so box(0,0,2,1) yields
// (0,0),(2,0),(2,1),(0,1),(0,0).
Geometry Geometry::box(double minx, double miny, double maxx, double maxy) {
  return polygon({{minx, miny}, {maxx, miny}, {maxx, maxy}, {minx, maxy}});
}

// Each Coord goes through point(), so non-finite values are refused; an empty list gives an empty
// MultiPoint.
Geometry Geometry::multi_point(const std::vector<Coord>& coords) {
  std::vector<Geometry> points;
  points.reserve(coords.size());
  for (const Coord& c : coords) points.push_back(point(c));
  return detail::make_collection(GeometryType::MultiPoint, std::move(points));
}

// An empty inner list becomes an empty line string member, and a single-coordinate list throws
// from line_string.
Geometry Geometry::multi_line_string(const std::vector<std::vector<Coord>>& lines) {
  std::vector<Geometry> members;
  members.reserve(lines.size());
  for (const auto& l : lines) members.push_back(line_string(l));
  return detail::make_collection(GeometryType::MultiLineString, std::move(members));
}

namespace {

// also_ok admits a second type; passing wanted twice admits one type only. A wrong member throws
// e.g. "members of a multi-point must be Points, not LineString".
void require_member_types(const std::vector<Geometry>& members, GeometryType wanted,
                          GeometryType also_ok, const char* what) {
  for (const Geometry& m : members) {
    if (m.is_null()) throw InvalidInput("a member geometry is null");
    GeometryType t = m.type();
    if (t != wanted && t != also_ok) {
      throw InvalidInput(std::string("members of a ") + what + " must be " + type_name(wanted) +
                         "s, not " + type_name(t));
    }
  }
}

}  // namespace

Geometry Geometry::multi_point(std::vector<Geometry> points) {
  require_member_types(points, GeometryType::Point, GeometryType::Point, "multi-point");
  return detail::make_collection(GeometryType::MultiPoint, std::move(points));
}

// Linear rings are accepted as line-string members.
Geometry Geometry::multi_line_string(std::vector<Geometry> lines) {
  require_member_types(lines, GeometryType::LineString, GeometryType::LinearRing,
                       "multi-line string");
  return detail::make_collection(GeometryType::MultiLineString, std::move(lines));
}

Geometry Geometry::multi_polygon(std::vector<Geometry> polygons) {
  require_member_types(polygons, GeometryType::Polygon, GeometryType::Polygon, "multipolygon");
  return detail::make_collection(GeometryType::MultiPolygon, std::move(polygons));
}

// Any mix of non-null members is allowed here; only nulls are refused, in make_collection.
Geometry Geometry::collection(std::vector<Geometry> members) {
  return detail::make_collection(GeometryType::GeometryCollection, std::move(members));
}

// Each single type has its own branch; the four collection types share the last one through their
// GEOS ids.
Geometry Geometry::empty(GeometryType type) {
  Context ctx;
  switch (type) {
    case GeometryType::Point:
      return adopt(ctx.check(GEOSGeom_createEmptyPoint_r(ctx), "creating an empty point"));
    case GeometryType::LineString:
      return adopt(ctx.check(GEOSGeom_createEmptyLineString_r(ctx), "creating an empty line"));
    case GeometryType::LinearRing: {
      // The empty ring is built from a zero-length, two-dimension sequence, which the ring then
      // owns.
      GEOSCoordSequence* seq = ctx.check(GEOSCoordSeq_create_r(ctx, 0, 2), "creating an empty ring");
      return adopt(ctx.check(GEOSGeom_createLinearRing_r(ctx, seq), "creating an empty ring"));
    }
    case GeometryType::Polygon:
      return adopt(ctx.check(GEOSGeom_createEmptyPolygon_r(ctx), "creating an empty polygon"));
    default:
      return adopt(ctx.check(GEOSGeom_createEmptyCollection_r(ctx, static_cast<int>(type)),
                             "creating an empty collection"));
  }
}

// ---------------------------------------------------------------- queries

GeometryType GeometryView::type() const {
  Context ctx;
  return type_of(ctx, raw());
}

std::string GeometryView::type_name() const { return geos::type_name(type()); }

// check_predicate turns GEOS's failure answer 2 into a GeosError; 0 and 1 map to false and true.
bool GeometryView::is_empty() const {
  Context ctx;
  return ctx.check_predicate(GEOSisEmpty_r(ctx, raw()), "is_empty");
}

bool GeometryView::is_valid() const {
  Context ctx;
  return ctx.check_predicate(GEOSisValid_r(ctx, raw()), "is_valid");
}

// take_string turns GEOS's allocated message into a std::string.
std::string GeometryView::validity_reason() const {
  Context ctx;
  return detail::take_string(ctx, GEOSisValidReason_r(ctx, raw()), "validity_reason");
}

bool GeometryView::is_simple() const {
  Context ctx;
  return ctx.check_predicate(GEOSisSimple_r(ctx, raw()), "is_simple");
}

bool GeometryView::is_closed() const {
  Context ctx;
  return ctx.check_predicate(GEOSisClosed_r(ctx, raw()), "is_closed");
}

bool GeometryView::is_ring() const {
  Context ctx;
  return ctx.check_predicate(GEOSisRing_r(ctx, raw()), "is_ring");
}

// Decided from the type alone, without a further GEOS predicate; an empty line still counts as
// lineal.
bool GeometryView::is_lineal() const {
  GeometryType t = type();
  return t == GeometryType::LineString || t == GeometryType::LinearRing ||
         t == GeometryType::MultiLineString;
}

bool GeometryView::is_polygonal() const {
  GeometryType t = type();
  return t == GeometryType::Polygon || t == GeometryType::MultiPolygon;
}

// Relies on the enum order: ids 4 to 7 are the collection types, so rings and polygons are not
// collections.
bool GeometryView::is_collection() const {
  return static_cast<int>(type()) >= static_cast<int>(GeometryType::MultiPoint);
}

// check_status throws when GEOS answers 0; the initial 0.0 is never returned on failure.
double GeometryView::area() const {
  Context ctx;
  double a = 0.0;
  ctx.check_status(GEOSArea_r(ctx, raw(), &a), "area");
  return a;
}

double GeometryView::length() const {
  Context ctx;
  double l = 0.0;
  ctx.check_status(GEOSLength_r(ctx, raw(), &l), "length");
  return l;
}

Bounds GeometryView::bounds() const {
  // Empty input is refused here with a message of its own before GEOS is asked for an extent.
  if (is_empty()) throw GeosError("bounds of an empty geometry");
  Context ctx;
  Bounds b;
  ctx.check_status(GEOSGeom_getExtent_r(ctx, raw(), &b.minx, &b.miny, &b.maxx, &b.maxy), "bounds");
  return b;
}

// A negative count is GEOS's failure answer.
std::size_t GeometryView::num_coordinates() const {
  Context ctx;
  int n = GEOSGetNumCoordinates_r(ctx, raw());
  if (n < 0) ctx.fail("num_coordinates");
  return static_cast<std::size_t>(n);
}

Geometry GeometryView::centroid() const {
  Context ctx;
  return Geometry::adopt(ctx.check(GEOSGetCentroid_r(ctx, raw()), "centroid"));
}

Geometry GeometryView::representative_point() const {
  Context ctx;
  return Geometry::adopt(ctx.check(GEOSPointOnSurface_r(ctx, raw()), "representative_point"));
}

Geometry GeometryView::envelope() const {
  Context ctx;
  return Geometry::adopt(ctx.check(GEOSEnvelope_r(ctx, raw()), "envelope"));
}

Geometry GeometryView::boundary() const {
  Context ctx;
  return Geometry::adopt(ctx.check(GEOSBoundary_r(ctx, raw()), "boundary"));
}

Geometry GeometryView::convex_hull() const {
  Context ctx;
  return Geometry::adopt(ctx.check(GEOSConvexHull_r(ctx, raw()), "convex_hull"));
}

// GEOS also hands back the circle's centre through an out-parameter; center_owner takes it before
// the check, so the centre is freed whether or not the check throws.
Geometry GeometryView::minimum_bounding_circle() const {
  Context ctx;
  double radius = 0.0;
  GEOSGeometry* center = nullptr;
  GEOSGeometry* circle = GEOSMinimumBoundingCircle_r(ctx, raw(), &radius, &center);
  GeometryPtr center_owner(center);
  return Geometry::adopt(ctx.check(circle, "minimum_bounding_circle"));
}

// Only the radius is wanted; both returned geometries are owned here and freed on return.
double GeometryView::minimum_bounding_radius() const {
  Context ctx;
  double radius = 0.0;
  GEOSGeometry* center = nullptr;
  GeometryPtr circle(GEOSMinimumBoundingCircle_r(ctx, raw(), &radius, &center));
  GeometryPtr center_owner(center);
  ctx.check(circle.get(), "minimum_bounding_radius");
  return radius;
}

// Only points, line strings and rings have one sequence; an empty one returns no coordinates
// without reading the sequence.
std::vector<Coord> GeometryView::coords() const {
  Context ctx;
  GeometryType t = type_of(ctx, raw());
  if (t != GeometryType::Point && t != GeometryType::LineString && t != GeometryType::LinearRing) {
    throw InvalidInput(std::string("coordinates of a ") + geos::type_name(t) +
                       " are not one sequence");
  }
  if (GEOSisEmpty_r(ctx, raw()) == 1) return {};
  return seq_coords(ctx, ctx.check(GEOSGeom_getCoordSeq_r(ctx, raw()), "coords"));
}

// The type is checked first so a non-point gets this message rather than the one from coords().
Coord GeometryView::coord() const {
  if (type() != GeometryType::Point) throw InvalidInput("coord() needs a point");
  std::vector<Coord> c = coords();
  if (c.empty()) throw InvalidInput("coord() of an empty point");
  return c.front();
}

namespace {

// Throws e.g. "exterior needs a polygon, not a MultiPolygon".
void require_polygon(const GeometryView& g, const char* what) {
  if (g.type() != GeometryType::Polygon) {
    throw InvalidInput(std::string(what) + " needs a polygon, not a " + g.type_name());
  }
}

}  // namespace

// The view points inside this geometry, so it stays usable only while the owning Geometry lives
// and keeps the same geometry.
GeometryView GeometryView::exterior() const& {
  require_polygon(*this, "exterior");
  Context ctx;
  return GeometryView(ctx.check(GEOSGetExteriorRing_r(ctx, raw()), "exterior"));
}

std::size_t GeometryView::num_interiors() const {
  require_polygon(*this, "num_interiors");
  Context ctx;
  int n = GEOSGetNumInteriorRings_r(ctx, raw());
  if (n < 0) ctx.fail("num_interiors");
  return static_cast<std::size_t>(n);
}

// The bound check throws std::out_of_range; the int cast holds because i is below a count GEOS
// gave as an int.
GeometryView GeometryView::interior(std::size_t i) const& {
  if (i >= num_interiors()) throw std::out_of_range("interior ring index out of range");
  Context ctx;
  return GeometryView(ctx.check(GEOSGetInteriorRingN_r(ctx, raw(), static_cast<int>(i)), "interior"));
}

std::vector<GeometryView> GeometryView::interiors() const& {
  std::size_t n = num_interiors();
  std::vector<GeometryView> rings;
  rings.reserve(n);
  for (std::size_t i = 0; i < n; ++i) rings.push_back(interior(i));
  return rings;
}

// A negative count is GEOS's failure answer.
std::size_t GeometryView::num_geometries() const {
  Context ctx;
  int n = GEOSGetNumGeometries_r(ctx, raw());
  if (n < 0) ctx.fail("num_geometries");
  return static_cast<std::size_t>(n);
}

// Same bound check and int cast as interior(); the view lives inside this geometry.
GeometryView GeometryView::member(std::size_t i) const& {
  if (i >= num_geometries()) throw std::out_of_range("geometry index out of range");
  Context ctx;
  return GeometryView(ctx.check(GEOSGetGeometryN_r(ctx, raw(), static_cast<int>(i)), "member"));
}

std::vector<GeometryView> GeometryView::members() const& {
  std::size_t n = num_geometries();
  std::vector<GeometryView> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(member(i));
  return out;
}

// Cloned, so the result outlives this geometry.
Geometry GeometryView::geometry_n(std::size_t i) const { return member(i).clone(); }

std::vector<Geometry> GeometryView::geometries() const {
  std::size_t n = num_geometries();
  std::vector<Geometry> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(member(i).clone());
  return out;
}

// Trim drops needless trailing digits and the output is always two-dimensional; a negative
// precision leaves the writer's rounding untouched. The writer is freed by its unique_ptr even
// when writing throws.
std::string GeometryView::to_wkt(int precision) const {
  Context ctx;
  detail::WKTWriterPtr writer(ctx.check(GEOSWKTWriter_create_r(ctx), "creating a WKT writer"));
  GEOSWKTWriter_setTrim_r(ctx, writer.get(), 1);
  GEOSWKTWriter_setOutputDimension_r(ctx, writer.get(), 2);
  if (precision >= 0) GEOSWKTWriter_setRoundingPrecision_r(ctx, writer.get(), precision);
  return detail::take_string(ctx, GEOSWKTWriter_write_r(ctx, writer.get(), raw()), "writing WKT");
}

// Writes full-precision WKT, and checks for null first because to_wkt would throw on it.
std::ostream& operator<<(std::ostream& os, const GeometryView& g) {
  return os << (g.is_null() ? std::string("null") : g.to_wkt());
}

// Prints e.g. (1, 2).
std::ostream& operator<<(std::ostream& os, const Coord& c) { return os << '(' << c.x << ", " << c.y << ')'; }

}  // namespace velunda::geos
