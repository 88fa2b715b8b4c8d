// Prepared geometries over GEOSPrepare.
#include "geos/prepared.hpp"

#include "geos/context.hpp"

namespace velunda::geos {

using detail::Context;

// Keeps the GEOS prepared type out of the public header.
struct PreparedGeometry::Handle {
  detail::PreparedPtr ptr;
};

PreparedGeometry::PreparedGeometry(Geometry geometry) : geometry_(std::move(geometry)) {
  Context ctx;
  // GEOS keeps a pointer to geometry_'s GEOS object, which stays put when
  // this wrapper is moved.
  prepared_ = std::make_unique<Handle>(
      Handle{detail::PreparedPtr(ctx.check(GEOSPrepare_r(ctx, geometry_.raw()), "prepare"))});
}

// Defined here because unique_ptr<Handle> needs Handle complete wherever it is moved or destroyed;
// the same holds for the destructor.
PreparedGeometry::PreparedGeometry(PreparedGeometry&&) noexcept = default;

PreparedGeometry& PreparedGeometry::operator=(PreparedGeometry&& other) noexcept {
  if (this != &other) {
    // The old prepared index must go before the geometry it points into.
    prepared_ = std::move(other.prepared_);
    geometry_ = std::move(other.geometry_);
  }
  return *this;
}

PreparedGeometry::~PreparedGeometry() {
  prepared_.reset();  // before geometry_
}

// A moved-from object has a null prepared_, so each predicate throws GeosError before touching
// GEOS.
#define VELUNDA_GEOS_PREPARED(name, fn)                                             \
  bool PreparedGeometry::name(const GeometryView& other) const {                    \
    if (!prepared_) throw GeosError("moved-from prepared geometry used");           \
    Context ctx;                                                                    \
    return ctx.check_predicate(fn(ctx, prepared_->ptr.get(), other.raw()), #name);  \
  }

VELUNDA_GEOS_PREPARED(contains, GEOSPreparedContains_r)
VELUNDA_GEOS_PREPARED(contains_properly, GEOSPreparedContainsProperly_r)
VELUNDA_GEOS_PREPARED(covers, GEOSPreparedCovers_r)
VELUNDA_GEOS_PREPARED(covered_by, GEOSPreparedCoveredBy_r)
VELUNDA_GEOS_PREPARED(intersects, GEOSPreparedIntersects_r)
VELUNDA_GEOS_PREPARED(touches, GEOSPreparedTouches_r)
VELUNDA_GEOS_PREPARED(within, GEOSPreparedWithin_r)
VELUNDA_GEOS_PREPARED(crosses, GEOSPreparedCrosses_r)
VELUNDA_GEOS_PREPARED(overlaps, GEOSPreparedOverlaps_r)
VELUNDA_GEOS_PREPARED(disjoint, GEOSPreparedDisjoint_r)

#undef VELUNDA_GEOS_PREPARED

}  // namespace velunda::geos
