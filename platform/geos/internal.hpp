// Helpers shared by the wrapper sources of this folder (not for other folders).
#pragma once

#include <string_view>
#include <vector>

#include "geos/context.hpp"
#include "geos/geometry.hpp"

namespace velunda::geos::detail {

void require_finite(double value, std::string_view what);
void require_finite(const std::vector<Coord>& coords);
// Throws InvalidInput when any coordinate of g is NaN or infinite.
void require_finite_geometry(const Context& ctx, const GEOSGeometry* g);

GeometryType type_of(const Context& ctx, const GEOSGeometry* g);

// A new sequence owned by the caller (or by the geometry it is given to).
GEOSCoordSequence* make_coord_seq(const Context& ctx, const std::vector<Coord>& coords);
std::vector<Coord> seq_coords(const Context& ctx, const GEOSCoordSequence* seq);

// Multi-* or collection of the given type; takes the members over.
Geometry make_collection(GeometryType type, std::vector<Geometry> members);
// Polygon of linear rings; takes the rings over.
Geometry make_polygon(Geometry shell, std::vector<Geometry> holes);

}  // namespace velunda::geos::detail
