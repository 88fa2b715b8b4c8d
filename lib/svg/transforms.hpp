// Transforms between a node's own coordinates and stitch coordinates (user
// units after every transform and the viewBox mapping).
#pragma once

#include <string>

#include "host/element.hpp"
#include "host/path.hpp"
#include "host/transform.hpp"

namespace velunda {

// Prepends the node's own transform and those of its enclosing groups and
// links to `matrix`; the walk stops at the first other parent (root, defs,
// symbol ...), whose transform is not used.
host::Transform compose_parent_transforms(host::Element node, const host::Transform& matrix);

// The full transform from the node's own coordinates to stitch coordinates.
host::Transform get_node_transform(host::Element node);

// The path mapped by get_node_transform(node).
host::Path apply_transforms(const host::Path& path, host::Element node);

// The transform attribute value for a new node so that coordinates written
// in stitch coordinates land where they belong: as a sibling of `node`
// (child=false) or as its child (child=true).
std::string get_correction_transform(host::Element node, bool child = false);
host::Transform correction_transform(host::Element node, bool child = false);

// Re-orients a placed `use` node so that it stays at its place and keeps its
// overall size but shows no rotation or skew.
void point_upwards(host::Element node);

}  // namespace velunda
