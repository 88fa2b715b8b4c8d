// Operations and predicates that GEOS provides directly. Arguments that
// would crash GEOS 3.11 (NaN or infinite distances and tolerances) are
// refused here before the call.
#include <cmath>
#include <limits>

#include "geos/context.hpp"
#include "geos/geometry.hpp"
#include "geos/internal.hpp"

namespace velunda::geos {

using detail::Context;
using detail::require_finite;

namespace {

// GEOS's result passes through ctx.check under the operation's name before the wrapper takes
// ownership, so each method reports its failures under its own name.
Geometry adopt_checked(const Context& ctx, GEOSGeometry* g, std::string_view operation) {
  return Geometry::adopt(ctx.check(g, operation));
}

// Calls raw() only for the checks it makes and discards the pointer, so nearest_points runs those
// checks before other.is_empty().
void require_non_null(const GeometryView& other) { (void)other.raw(); }

}  // namespace

Geometry GeometryView::make_valid() const {
  // Each operation builds its own Context, so no GEOS handle or error state is shared between
  // calls.
  Context ctx;
  return adopt_checked(ctx, GEOSMakeValid_r(ctx, raw()), "make_valid");
}

Geometry GeometryView::buffer(double distance, const BufferParams& p) const {
  require_finite(distance, "the buffer distance");
  require_finite(p.mitre_limit, "the mitre limit");
  if (p.quadsegs < 1) throw InvalidInput("buffer needs at least one segment per quarter circle");
  Context ctx;
  // The parameters object is held by BufferParamsPtr, so it is freed even when one of the
  // check_status calls below throws.
  detail::BufferParamsPtr params(ctx.check(GEOSBufferParams_create_r(ctx), "buffer"));
  ctx.check_status(GEOSBufferParams_setEndCapStyle_r(ctx, params.get(), static_cast<int>(p.cap)),
                   "buffer cap style");
  ctx.check_status(GEOSBufferParams_setJoinStyle_r(ctx, params.get(), static_cast<int>(p.join)),
                   "buffer join style");
  ctx.check_status(GEOSBufferParams_setMitreLimit_r(ctx, params.get(), p.mitre_limit),
                   "buffer mitre limit");
  ctx.check_status(GEOSBufferParams_setQuadrantSegments_r(ctx, params.get(), p.quadsegs),
                   "buffer segments");
  ctx.check_status(GEOSBufferParams_setSingleSided_r(ctx, params.get(), p.single_sided ? 1 : 0),
                   "buffer single sided");
  return adopt_checked(ctx, GEOSBufferWithParams_r(ctx, raw(), params.get(), distance), "buffer");
}

// Only quadsegs, join and mitre_limit from BufferParams reach GEOS here; cap and single_sided play
// no part in an offset curve.
Geometry GeometryView::offset_curve(double distance, const BufferParams& p) const {
  require_finite(distance, "the offset distance");
  require_finite(p.mitre_limit, "the mitre limit");
  if (p.quadsegs < 1) throw InvalidInput("offset_curve needs at least one segment per quarter circle");
  Context ctx;
  return adopt_checked(ctx,
                       GEOSOffsetCurve_r(ctx, raw(), distance, p.quadsegs, static_cast<int>(p.join),
                                         p.mitre_limit),
                       "offset_curve");
}

Geometry GeometryView::union_with(const GeometryView& other) const {
  Context ctx;
  return adopt_checked(ctx, GEOSUnion_r(ctx, raw(), other.raw()), "union");
}

Geometry GeometryView::unary_union() const {
  Context ctx;
  return adopt_checked(ctx, GEOSUnaryUnion_r(ctx, raw()), "unary_union");
}

Geometry GeometryView::intersection(const GeometryView& other) const {
  Context ctx;
  return adopt_checked(ctx, GEOSIntersection_r(ctx, raw(), other.raw()), "intersection");
}

Geometry GeometryView::difference(const GeometryView& other) const {
  Context ctx;
  return adopt_checked(ctx, GEOSDifference_r(ctx, raw(), other.raw()), "difference");
}

Geometry GeometryView::symmetric_difference(const GeometryView& other) const {
  Context ctx;
  return adopt_checked(ctx, GEOSSymDifference_r(ctx, raw(), other.raw()), "symmetric_difference");
}

Geometry GeometryView::set_precision(double grid_size, PrecisionMode mode) const {
  require_finite(grid_size, "the precision grid size");
  // A grid size of 0 passes this check; only negative and non-finite sizes are refused.
  if (grid_size < 0) throw InvalidInput("the precision grid size must not be negative");
  Context ctx;
  return adopt_checked(ctx, GEOSGeom_setPrecision_r(ctx, raw(), grid_size, static_cast<int>(mode)),
                       "set_precision");
}

Geometry GeometryView::simplify(double tolerance, bool preserve_topology) const {
  require_finite(tolerance, "the simplify tolerance");
  Context ctx;
  GEOSGeometry* g = preserve_topology ? GEOSTopologyPreserveSimplify_r(ctx, raw(), tolerance)
                                      : GEOSSimplify_r(ctx, raw(), tolerance);
  return adopt_checked(ctx, g, "simplify");
}

// The members' raw pointers are handed to GEOS as an array; they belong to this geometry, which
// outlives the call.
Geometry GeometryView::polygonize() const {
  std::vector<GeometryView> parts = members();
  std::vector<const GEOSGeometry*> raw_parts;
  raw_parts.reserve(parts.size());
  for (const GeometryView& p : parts) raw_parts.push_back(p.raw());
  Context ctx;
  return adopt_checked(ctx,
                       GEOSPolygonize_r(ctx, raw_parts.data(), static_cast<unsigned>(raw_parts.size())),
                       "polygonize");
}

Geometry GeometryView::line_merge() const {
  Context ctx;
  return adopt_checked(ctx, GEOSLineMerge_r(ctx, raw()), "line_merge");
}

Geometry GeometryView::snap(const GeometryView& reference, double tolerance) const {
  require_finite(tolerance, "the snap tolerance");
  Context ctx;
  return adopt_checked(ctx, GEOSSnap_r(ctx, raw(), reference.raw(), tolerance), "snap");
}

// Unlike simplify and snap, densify also refuses zero and negative tolerances.
Geometry GeometryView::densify(double tolerance) const {
  require_finite(tolerance, "the densify tolerance");
  if (tolerance <= 0) throw InvalidInput("the densify tolerance must be positive");
  Context ctx;
  return adopt_checked(ctx, GEOSDensify_r(ctx, raw(), tolerance), "densify");
}

Geometry GeometryView::voronoi_diagram(double tolerance, bool only_edges) const {
  require_finite(tolerance, "the Voronoi tolerance");
  if (tolerance < 0) throw InvalidInput("the Voronoi tolerance must not be negative");
  Context ctx;
  // The coordinates are checked before the call, and no clipping envelope is passed (nullptr).
  detail::require_finite_geometry(ctx, raw());
  return adopt_checked(ctx, GEOSVoronoiDiagram_r(ctx, raw(), nullptr, tolerance, only_edges ? 1 : 0),
                       "voronoi_diagram");
}

// GEOSNormalize_r changes its argument in place, so it runs on a clone owned here. The const_cast
// touches only that clone, and a nonzero status becomes ctx.fail.
Geometry GeometryView::normalize() const {
  Geometry copy = clone();
  Context ctx;
  if (GEOSNormalize_r(ctx, const_cast<GEOSGeometry*>(copy.raw())) != 0) ctx.fail("normalize");
  return copy;
}

Geometry GeometryView::reverse() const {
  Context ctx;
  return adopt_checked(ctx, GEOSReverse_r(ctx, raw()), "reverse");
}

Geometry GeometryView::clip_by_rect(const Bounds& r) const {
  require_finite(r.minx, "the clip rectangle");
  require_finite(r.miny, "the clip rectangle");
  require_finite(r.maxx, "the clip rectangle");
  require_finite(r.maxy, "the clip rectangle");
  Context ctx;
  return adopt_checked(ctx, GEOSClipByRect_r(ctx, raw(), r.minx, r.miny, r.maxx, r.maxy),
                       "clip_by_rect");
}

namespace {

// Callback for GEOSGeom_transformXY_r: x' = a·x + b·y + xoff, y' = d·x + e·y + yoff. Returning 1
// lets the transform continue; returning 0 makes it fail.
int apply_affine(double* x, double* y, void* userdata) {
  const Affine& m = *static_cast<const Affine*>(userdata);
  double nx = m.a * *x + m.b * *y + m.xoff;
  double ny = m.d * *x + m.e * *y + m.yoff;
  // Overflow to infinity would poison every later operation: fail instead.
  if (!std::isfinite(nx) || !std::isfinite(ny)) return 0;
  *x = nx;
  *y = ny;
  return 1;
}

}  // namespace

Geometry GeometryView::affine_transform(const Affine& m) const {
  for (double v : {m.a, m.b, m.d, m.e, m.xoff, m.yoff}) require_finite(v, "an affine coefficient");
  Context ctx;
  // The local copy gives the void* userdata a non-const address, and it lives until the transform
  // returns.
  Affine copy = m;
  return adopt_checked(ctx, GEOSGeom_transformXY_r(ctx, raw(), &apply_affine, &copy),
                       "affine_transform");
}

Geometry GeometryView::translate(double dx, double dy) const {
  return affine_transform({1.0, 0.0, 0.0, 1.0, dx, dy});
}

Geometry GeometryView::scale(double sx, double sy, Coord origin) const {
  // The offsets keep origin fixed: with origin.x = 2 and sx = 3, xoff = 2 − 6 = −4, so x = 2 maps
  // to 6 − 4 = 2.
  return affine_transform({sx, 0.0, 0.0, sy, origin.x - origin.x * sx, origin.y - origin.y * sy});
}

Geometry GeometryView::rotate(double angle, Coord origin) const {
  require_finite(angle, "the rotation angle");
  // The angle is in radians. The matrix [c −s; s c] turns positive angles counter-clockwise in a
  // y-up frame, and the offsets keep origin fixed as in scale.
  double c = std::cos(angle), s = std::sin(angle);
  return affine_transform(
      {c, -s, s, c, origin.x - origin.x * c + origin.y * s, origin.y - origin.x * s - origin.y * c});
}

double GeometryView::project(const GeometryView& point, bool normalized) const {
  if (point.type() != GeometryType::Point) throw InvalidInput("project needs a point");
  if (!is_lineal()) throw InvalidInput("project needs a line, not a " + type_name());
  if (is_empty() || point.is_empty()) throw InvalidInput("project of an empty geometry");
  Context ctx;
  double d = normalized ? GEOSProjectNormalized_r(ctx, raw(), point.raw())
                        : GEOSProject_r(ctx, raw(), point.raw());
  // A negative or NaN distance is treated as a GEOS failure and never returned.
  if (d < 0 || std::isnan(d)) ctx.fail("project");
  return d;
}

Geometry GeometryView::interpolate(double distance, bool normalized) const {
  require_finite(distance, "the interpolation distance");
  if (!is_lineal()) throw InvalidInput("interpolate needs a line, not a " + type_name());
  Context ctx;
  GEOSGeometry* g = normalized ? GEOSInterpolateNormalized_r(ctx, raw(), distance)
                               : GEOSInterpolate_r(ctx, raw(), distance);
  return adopt_checked(ctx, g, "interpolate");
}

double GeometryView::distance(const GeometryView& other) const {
  Context ctx;
  double d = 0.0;
  // d starts at 0 and is returned only after check_status accepts GEOS's status.
  ctx.check_status(GEOSDistance_r(ctx, raw(), other.raw(), &d), "distance");
  return d;
}

double GeometryView::hausdorff_distance(const GeometryView& other) const {
  Context ctx;
  double d = 0.0;
  ctx.check_status(GEOSHausdorffDistance_r(ctx, raw(), other.raw(), &d), "hausdorff_distance");
  return d;
}

double GeometryView::hausdorff_distance(const GeometryView& other, double densify_fraction) const {
  require_finite(densify_fraction, "the densify fraction");
  // The fraction must lie in (0, 1]: zero and negative values are refused, and so is anything
  // above 1.
  if (densify_fraction <= 0 || densify_fraction > 1) {
    throw InvalidInput("the densify fraction must lie in (0, 1]");
  }
  Context ctx;
  double d = 0.0;
  ctx.check_status(GEOSHausdorffDistanceDensify_r(ctx, raw(), other.raw(), densify_fraction, &d),
                   "hausdorff_distance");
  return d;
}

std::pair<Coord, Coord> GeometryView::nearest_points(const GeometryView& other) const {
  require_non_null(other);
  if (is_empty() || other.is_empty()) throw InvalidInput("nearest_points of an empty geometry");
  Context ctx;
  // The returned sequence is held by CoordSeqPtr, so it is freed even when the size check below
  // fails.
  detail::CoordSeqPtr seq(ctx.check(GEOSNearestPoints_r(ctx, raw(), other.raw()), "nearest_points"));
  std::vector<Coord> c = detail::seq_coords(ctx, seq.get());
  if (c.size() != 2) ctx.fail("nearest_points");
  return {c[0], c[1]};
}

// ---------------------------------------------------------------- predicates

#define VELUNDA_GEOS_PREDICATE(name, fn)                             \
  bool GeometryView::name(const GeometryView& other) const {         \
    Context ctx;                                                     \
    return ctx.check_predicate(fn(ctx, raw(), other.raw()), #name);  \
  }

// Each predicate builds a Context and passes GEOS's char result through check_predicate, with the
// method name as the label.
VELUNDA_GEOS_PREDICATE(contains, GEOSContains_r)
VELUNDA_GEOS_PREDICATE(intersects, GEOSIntersects_r)
VELUNDA_GEOS_PREDICATE(touches, GEOSTouches_r)
VELUNDA_GEOS_PREDICATE(within, GEOSWithin_r)
VELUNDA_GEOS_PREDICATE(covers, GEOSCovers_r)
VELUNDA_GEOS_PREDICATE(covered_by, GEOSCoveredBy_r)
VELUNDA_GEOS_PREDICATE(crosses, GEOSCrosses_r)
VELUNDA_GEOS_PREDICATE(overlaps, GEOSOverlaps_r)
VELUNDA_GEOS_PREDICATE(disjoint, GEOSDisjoint_r)
VELUNDA_GEOS_PREDICATE(equals, GEOSEquals_r)

#undef VELUNDA_GEOS_PREDICATE

bool GeometryView::equals_exact(const GeometryView& other, double tolerance) const {
  // The tolerance is checked like every other distance-like argument, before GEOS sees it.
  require_finite(tolerance, "the tolerance");
  Context ctx;
  return ctx.check_predicate(GEOSEqualsExact_r(ctx, raw(), other.raw(), tolerance), "equals_exact");
}

// ---------------------------------------------------------------- n-ary

Geometry unary_union(std::vector<Geometry> geometries) {
  // The inputs are moved into one GeometryCollection, so the caller's geometries are consumed.
  return detail::make_collection(GeometryType::GeometryCollection, std::move(geometries))
      .unary_union();
}

// Each input becomes a member of one collection, and GeometryView::polygonize passes those members
// to GEOS as its line array.
Geometry polygonize(std::vector<Geometry> lines) {
  return detail::make_collection(GeometryType::GeometryCollection, std::move(lines)).polygonize();
}

}  // namespace velunda::geos
