// Flattening of path data into point lists (polylines), one per subpath.
#pragma once

#include <vector>

#include "host/path.hpp"
#include "host/transform.hpp"
#include "utils/point.hpp"

namespace velunda {

// Each subpath of the cubic form as a polyline; curves are subdivided until
// they deviate less than `tolerance` from their chords.
std::vector<std::vector<Point>> flatten_superpath(const host::CubicSuperPath& csp, double tolerance = 0.1);

// The path mapped by `transform` and flattened.
std::vector<std::vector<Point>> flatten_path(const host::Path& path, const host::Transform& transform,
                                             double tolerance = 0.1);

}  // namespace velunda
