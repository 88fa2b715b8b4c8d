// Clip regions: the area that clip paths of a node and its enclosing groups
// leave visible, in stitch coordinates.
#pragma once

#include <optional>
#include <vector>

#include "geos/geometry.hpp"
#include "host/element.hpp"

namespace velunda {

// The intersection of the clip regions of the node and of each enclosing
// group, as a multipolygon; absent when nothing clips the node.
std::optional<geos::Geometry> get_clip_path(host::Element node);

// The clip region of one node or group alone.
std::optional<geos::Geometry> clip_region(host::Element node);

// The clip elements of the node's enclosing groups, innermost first.
std::vector<host::Element> get_clips(host::Element node);

}  // namespace velunda
