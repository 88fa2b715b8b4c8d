/*
 * Sets the document's recorded SVG version to the one the user chose, then runs
 * update_velunda_document again. When something is selected, the update is limited to each
 * selected node and all of its descendants.
 */
#include "extensions/update_svg.hpp"

#include "metadata.hpp"
#include "update.hpp"

namespace velunda {

UpdateSvg::UpdateSvg() {
  arg_parser.add_integer("update-from", 0)
      .label("Update from version")
      .range(0, VELUNDA_SVG_VERSION)
      .description("Runs the document update again, starting at this document version (0: documents made before "
                   "versions were recorded), for the selected objects or the whole document.");
}

void UpdateSvg::effect() {
  VelundaMetadata(svg()).set("velunda_svg_version", options.integer("update-from"));
  std::optional<std::vector<host::Element>> selection;
  // With nothing selected the optional stays empty, which stands for the whole document.
  if (!document->selection().empty()) {
    selection.emplace();
    for (host::Element selected : document->selection()) {
      for (host::Element node : selected.descendants(true)) selection->push_back(node);
    }
  }
  update_velunda_document(*document, selection, false);
}

}  // namespace velunda
