/*
 * Replaces each selected satin column by a dashed path along its simplified centre line, drawn in
 * the satin's stroke colour and inserted just before it. The satin is removed unless keep_satin is
 * set. Satins that yield no usable centre line are reported and left in place.
 */
#include "extensions/satin_to_stroke.hpp"

#include <iostream>

#include "elements/discovery.hpp"
#include "elements/satin_column.hpp"
#include "geos/errors.hpp"
#include "i18n.hpp"
#include "svg/document.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "utils/geometry.hpp"
#include "utils/string_utils.hpp"
#include "utils/svg_number.hpp"

namespace velunda {

SatinToStroke::SatinToStroke() {
  arg_parser.add_boolean("keep_satin", false)
      .label("Keep satin column")
      .description("Leave the satin columns in the document and add the running stitch lines beside them.");
  arg_parser.ignore("notebook");
}

void SatinToStroke::effect() {
  // With an empty selection, the elements already held are used.
  if (!document->selection().empty()) elements = nodes_to_elements(get_nodes());
  std::vector<const SatinColumn*> satins;
  for (const auto& element : elements) {
    // Elements of other classes are ignored.
    if (const auto* satin = dynamic_cast<const SatinColumn*>(element.get())) satins.push_back(satin);
  }
  if (satins.empty()) {
    std::cerr << _("Please select at least one satin column to convert to a running stitch.") << "\n";
    return;
  }
  const bool keep_satin = options.boolean("keep_satin");
  for (const SatinColumn* satin : satins) {
    std::vector<Point> line;
    try {
      if (satin->is_valid()) {
        geos::Geometry centre = geos::Geometry::line_string(point_list_to_coordinate_list(satin->center_line()));
        // Invalid satins and GEOS errors both leave line empty, which the size check below
        // catches.
        line = line_string_to_point_list(centre.simplify(0.05));
      }
    } catch (const geos::GeosError&) {
      line.clear();
    }
    if (line.size() < 2) {
      // Without a centre line the satin would vanish without a replacement.
      std::cerr << format_text(_("%s: this satin column has no centre line; it was left as it is."),
                               {satin->display_name()})
                << "\n";
      continue;
    }
    std::string d = "M";
    // After M, further coordinate pairs are implicit line segments, for example "M0,0  10,5  ".
    for (const Point& p : line) d += svg_number_text(p.x) + "," + svg_number_text(p.y) + "  ";
    host::OwnedElement path = document->create_element(SVG_PATH_TAG);
    path->set("d", d);
    path->set("style", "stroke:" + satin->get_style("stroke").value_or("#000000") +
                           ";stroke-width:1px;stroke-dasharray:3, 1;fill:none");
    path->set("transform", get_correction_transform(satin->node));
    host::Element inserted = satin->node.add_previous(std::move(path));
    inserted.set_id(generate_unique_id(inserted, "path"));
    // The satin is removed only after its replacement is in place.
    if (!keep_satin) satin->node.remove();
  }
}

}  // namespace velunda
