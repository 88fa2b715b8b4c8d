#include "extensions/flip.hpp"

#include <iostream>
#include <unordered_set>

#include "elements/satin_column.hpp"
#include "i18n.hpp"
#include "utils/svg_number.hpp"

namespace velunda {

namespace {

// The rail indices of a satin column count only the subpaths that flatten
// to more than one finite point; this maps them back onto the subpaths of
// the node's own path data.
std::vector<std::size_t> rail_subpath_indices(const SatinColumn& satin) {
  std::vector<std::size_t> kept;
  const host::CubicSuperPath& parsed = satin.parse_path();
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    std::size_t finite_points = 0;
    for (const Point& p : EmbroideryElement::flatten_subpath(parsed[i])) {
      if (std::isfinite(p.x) && std::isfinite(p.y)) ++finite_points;
    }
    if (finite_points > 1) kept.push_back(i);
  }
  std::vector<std::size_t> out;
  for (std::size_t rail : satin.rail_indices()) {
    if (rail < kept.size()) out.push_back(kept[rail]);
  }
  return out;
}

}  // namespace

void Flip::effect() {
  if (!get_elements()) {
    skip_output();
    return;
  }
  if (document->selection().empty()) {
    std::cerr << _("Please select one or more satin columns to flip.") << "\n";
    skip_output();
    return;
  }
  std::unordered_set<host::Element> flipped;
  for (const auto& element : elements) {
    auto* satin = dynamic_cast<SatinColumn*>(element.get());
    if (!satin || flipped.count(satin->node)) continue;
    host::CubicSuperPath own = satin->path();
    // A column of one subpath has no second rail to trade places with; a
    // path whose rails cannot be told apart keeps its order too.
    if (own.size() < 2) continue;
    std::vector<std::size_t> rails = rail_subpath_indices(*satin);
    if (rails.size() != 2 || rails[0] >= own.size() || rails[1] >= own.size() || rails[0] == rails[1]) continue;
    std::swap(own[rails[0]], own[rails[1]]);
    host::Element node = satin->node;
    flipped.insert(node);
    if (!node.is(host::Tag::Path)) node = node.to_path_element();
    node.set("d", host::Path::from_superpath(own).to_string(SVG_NUMBER_DIGITS));
  }
}

}  // namespace velunda
