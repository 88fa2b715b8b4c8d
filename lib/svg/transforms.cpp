/*
 * Maps nodes from their own coordinates into stitch coordinates. The node's transform and those of
 * its enclosing groups and links are composed first, and then the root's viewBox mapping is placed
 * in front of them. apply_transforms and correction_transform build on that result;
 * correction_transform inverts it so that new nodes can be placed. point_upwards works from the
 * node's composed transform instead.
 */
#include "svg/transforms.hpp"

#include <cmath>

#include "host/numbers.hpp"
#include "svg/tags.hpp"
#include "svg/units.hpp"

namespace velunda {

host::Transform compose_parent_transforms(host::Element node, const host::Transform& matrix) {
  // The node's own transform is the innermost step, so each parent found by the walk multiplies on
  // the left.
  host::Transform result = node.transform() * matrix;
  for (host::Element parent = node.parent(); parent; parent = parent.parent()) {
    auto tag = parent.tag();
    if (tag != host::Tag::Group && tag != host::Tag::Link) break;
    result = parent.transform() * result;
  }
  return result;
}

host::Transform get_node_transform(host::Element node) {
  host::Element root = node.root();
  host::Transform viewbox = get_viewbox_transform(root);
  // For the root there are no groups to walk, so only the viewBox mapping is used.
  if (!node.parent()) return viewbox;
  return viewbox * compose_parent_transforms(node, host::Transform());
}

host::Path apply_transforms(const host::Path& path, host::Element node) {
  return path.transformed(get_node_transform(node));
}

host::Transform correction_transform(host::Element node, bool child) {
  host::Transform t;
  if (child) {
    t = get_node_transform(node);
  } else if (node.parent()) {
    t = get_node_transform(node.parent());
  }
  // A singular transform, such as a scale of zero, cannot be inverted; the result then falls back
  // to the identity.
  try {
    return t.inverse();
  } catch (const std::exception&) {
    return host::Transform();
  }
}

std::string get_correction_transform(host::Element node, bool child) {
  return correction_transform(node, child).to_matrix_string();
}

void point_upwards(host::Element node) {
  host::Transform composed = node.composed_transform();
  host::Transform linear = composed.linear();
  host::Transform inverse;
  try {
    inverse = linear.inverse();
  } catch (const std::exception&) {
    return;  // a collapsed symbol has no orientation to correct
  }
  host::Vector2d v = inverse.apply_linear({1.0, 1.0});
  double len = v.length();
  // For a uniform scale of 2, the inverse maps (1,1) to (0.5,0.5), whose length is about 0.707.
  // That gives f = 2, so the correction is the identity and the overall size is kept.
  double f = len > 0 ? std::sqrt(2.0) / len : 1.0;
  double x = host::parse_number(node.get("x", "0")).value_or(0.0);
  double y = host::parse_number(node.get("y", "0")).value_or(0.0);
  // The x and y offset is moved into the transform, ahead of the correction, so the symbol stays
  // at its place. The attributes are removed afterwards so the offset is not applied twice.
  host::Transform correction = host::Transform::translate(x, y) * inverse * host::Transform::scale(f);
  node.set_transform(node.transform() * correction);
  node.remove_attribute("x");
  node.remove_attribute("y");
}

}  // namespace velunda
