#include "extensions/break_apart.hpp"

#include <iostream>

#include "geos/errors.hpp"
#include "i18n.hpp"
#include "stitches/break_apart.hpp"
#include "svg/document.hpp"
#include "svg/path_data.hpp"
#include "svg/transforms.hpp"
#include "utils/geometry.hpp"

namespace velunda {

namespace {

std::string display_name(host::Element node) {
  std::string label = node.label();
  std::string id = node.get("id", "");
  return label.empty() ? id : label + " (" + id + ")";
}

std::string evenodd_style(host::Element node) {
  host::Style style = node.style();
  while (style.remove("fill-rule")) {
  }
  style.set("fill-rule", "evenodd");
  return style.to_string() + ";";
}

}  // namespace

BreakApart::BreakApart() {
  // 1 combines overlapping pieces (the overlap is left out); any other
  // value keeps them as they are.
  arg_parser.add_integer("method", 1).short_name('m')
      .label("Method")
      .description("Combine overlapping pieces into one shape, or keep each piece as it is.")
      .range(0, 1)
      .choices({{"1", "Combine overlapping pieces"}, {"0", "Keep overlapping pieces"}});
}

void BreakApart::effect() {
  if (document->selection().empty()) {
    std::cerr << _("Please select one or more fill areas to break apart.") << "\n";
    return;
  }
  const bool combine = options.integer("method") == 1;
  for (host::Element node : get_nodes()) {
    if (!node.is(host::Tag::Path)) continue;
    if (node.specified_style().get("fill", "black") == "none") continue;
    break_apart_node(node, combine);
  }
}

std::vector<host::Element> BreakApart::break_apart_node(host::Element node, bool combine_overlapping) {
  const auto subpaths = EmbroideryElement::flatten(apply_transforms(node.path(), node).to_superpath());
  if (is_clean_fill_outline(subpaths)) return {};

  std::vector<PolygonGroup> groups;
  try {
    groups = break_apart(subpaths, combine_overlapping);
  } catch (const geos::GeosError& error) {
    std::cerr << format_text(_("%s: this shape could not be broken apart and was left unchanged (%s)."),
                             {display_name(node), error.what()})
              << "\n";
    return {};
  }
  std::erase_if(groups, [](const PolygonGroup& g) { return !(g.outer.area() >= BREAK_APART_MIN_AREA); });
  if (groups.empty()) {
    // Deleting the path would lose it without a trace: it has no area
    // worth stitching, but the user decides what to do with it.
    std::cerr << format_text(_("%s: no part of this shape is large enough to be filled; it was left unchanged."),
                             {display_name(node)})
              << "\n";
    return {};
  }

  const std::string style = evenodd_style(node);
  const std::string transform = get_correction_transform(node);
  const std::string source_id = node.get_id();
  host::Element parent = node.parent();
  const std::size_t position = node.index();
  std::vector<host::Element> made;
  for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
    std::vector<geos::Geometry> polygons;
    polygons.push_back(group->outer.clone());
    for (const auto& hole : group->holes) polygons.push_back(hole.clone());
    // Every ring is written: with the even-odd rule a hole of a piece stays
    // a hole and an island inside a hole stays filled.
    host::OwnedElement copy = node.copy();
    copy->set("style", style);
    if (groups.size() > 1) copy->set_id(generate_unique_id(node, source_id + "_"));
    copy->set("d", polylines_to_path_data(polygon_rings(polygons), true));
    copy->set("transform", transform);
    made.insert(made.begin(), parent.insert(position, std::move(copy)));
  }
  node.remove();
  return made;
}

}  // namespace velunda
