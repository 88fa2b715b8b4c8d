/*
 * Finds the lettering groups touched by the selection and builds new, empty ones. A node counts as
 * a lettering group when it is an SVG group carrying the lettering settings attribute.
 * selected_lettering_groups tests each selected node and all of its ancestors this way.
 * create_lettering_group appends a labelled group to a layer and gives it the correction transform
 * for that place.
 */
#include "extensions/lettering_groups.hpp"

#include <algorithm>

#include "i18n.hpp"
#include "lettering/lettering_settings.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"

namespace velunda {

namespace {

bool is_lettering_group(host::Element node) {
  return node && node.is(host::Tag::Group) && node.has(lettering::LETTERING_SETTINGS_ATTRIBUTE);
}

}  // namespace

std::vector<host::Element> selected_lettering_groups(const host::Document& document) {
  std::vector<host::Element> groups;
  auto add = [&](host::Element group) {
    // A linear search keeps each group once, at the position where it was first met.
    if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
  };
  for (host::Element node : document.selection()) {
    if (is_lettering_group(node)) add(node);
    for (host::Element ancestor : node.ancestors()) {
      if (is_lettering_group(ancestor)) add(ancestor);
    }
  }
  return groups;
}

host::Element create_lettering_group(host::Element layer) {
  register_velunda_namespace();
  host::Element group = layer.add_child("svg:g");
  group.set_label(_("Velunda Lettering"));
  // The transform is computed after the group is added, so the group already has its place under
  // the layer; an empty result leaves no transform attribute.
  const std::string transform = get_correction_transform(group, true);
  if (!transform.empty()) group.set("transform", transform);
  return group;
}

}  // namespace velunda
