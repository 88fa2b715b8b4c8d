/*
 * Writes a horizontal guide into the named view: the px y measured from the top becomes a distance
 * from the bottom (a document height of 297 and y 50 give 247), converted to the document unit; if
 * conversion throws, the px number is written.
 */
#include "lettering/guides.hpp"

#include "host/document.hpp"
#include "host/units.hpp"
#include "svg/tags.hpp"
#include "svg/units.hpp"
#include "utils/string_utils.hpp"

namespace velunda::lettering {

void add_horizontal_guide(host::Element svg, const std::string& label, double y) {
  host::Document& document = svg.document();
  host::Element view = document.named_view(true);
  host::Element guide = view.add_child(SODIPODI_GUIDE);
  // The editor counts guide positions from the page bottom in the document
  // unit.
  double from_bottom = get_doc_size(svg).second - y;
  try {
    from_bottom = host::convert_units(from_bottom, "px", document.document_unit());
  } catch (const std::exception&) {
  }
  guide.set("position", "0," + shortest_number_text(from_bottom));
  guide.set("orientation", "0,1");
  guide.set(INKSCAPE_LABEL, label);
  guide.set_id(document.unique_id("guide"));
}

}  // namespace velunda::lettering
