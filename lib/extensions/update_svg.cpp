#include "extensions/update_svg.hpp"

#include "metadata.hpp"
#include "update.hpp"

namespace velunda {

UpdateSvg::UpdateSvg() { arg_parser.add_integer("update-from", 0); }

void UpdateSvg::effect() {
  VelundaMetadata(svg()).set("velunda_svg_version", options.integer("update-from"));
  std::optional<std::vector<host::Element>> selection;
  if (!document->selection().empty()) {
    selection.emplace();
    for (host::Element selected : document->selection()) {
      for (host::Element node : selected.descendants(true)) selection->push_back(node);
    }
  }
  update_velunda_document(*document, selection, false);
}

}  // namespace velunda
