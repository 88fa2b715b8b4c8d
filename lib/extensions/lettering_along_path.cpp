/*
 * Finds the selected lettering group and a selected embroiderable node outside every selected
 * group, checks that the path has length, and hands both to TextAlongPath, which does the
 * placement when it is constructed. Glyphs that did not fit are reported as a count, without
 * stopping the command.
 */
#include "extensions/lettering_along_path.hpp"

#include <algorithm>
#include <iostream>

#include "elements/stroke.hpp"
#include "extensions/lettering_groups.hpp"
#include "i18n.hpp"
#include "lettering/letter_groups.hpp"
#include "lettering/text_along_path.hpp"

namespace velunda {

LetteringAlongPath::LetteringAlongPath() {
  arg_parser.add_string("text-position", "left")
      .label("Text position")
      .choices({{"left", "Left"}, {"center", "Center"}, {"right", "Right"}, {"stretch", "Stretch"}})
      .open_choices();
}

void LetteringAlongPath::effect() {
  const std::vector<host::Element> groups = selected_lettering_groups(*document);
  // A node belongs to a group when it is that group or any descendant of it.
  auto inside_lettering = [&](host::Element node) {
    return std::any_of(groups.begin(), groups.end(),
                       [&](host::Element group) { return group == node || group.is_ancestor_of(node); });
  };
  host::Element path;
  for (host::Element node : document->selection()) {
    // The first selected node that is outside the lettering and embroiderable becomes the path.
    if (!inside_lettering(node) && lettering::is_embroiderable(node)) {
      path = node;
      break;
    }
  }
  if (groups.empty() || !path)
    throw VelundaException(_("Please select one path and one Velunda lettering group."));

  // A path without length would pile every glyph onto one point.
  Stroke stroke(path);
  // Only the first subpath is measured.
  const double length = stroke.paths().empty() ? 0.0 : lettering::polyline_length(stroke.paths().front());
  // !(length > 0) rejects zero and also NaN.
  if (!(length > 0))
    throw VelundaException(_("The selected path has no length: the text cannot be placed along it."));

  // Only the first selected group is placed.
  const lettering::TextAlongPath placed(groups.front(), path, options.string("text-position"));
  if (placed.glyphs_off_path() > 0) {
    std::cerr << format_text(
                     _("The text is longer than the path: %s letters were placed at its ends. Please use "
                       "a longer path or a smaller scale."),
                     {std::to_string(placed.glyphs_off_path())})
              << "\n";
  }
}

}  // namespace velunda
