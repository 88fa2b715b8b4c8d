/*
 * Marks a trim after an object when the needle would travel to the next object of the same colour
 * over a distance within the chosen range. effect embroiders the elements in order, keeping the
 * previous element and the last stitch group that had stitches. It measures from that group's last
 * stitch to the first stitch of the element's first group. The previous element then gets a trim,
 * either as a command symbol or as the trim_after attribute, unless it already has one.
 */
#include "extensions/jump_to_trim.hpp"

#include <iostream>

#include "commands.hpp"
#include "i18n.hpp"
#include "utils/units.hpp"

namespace velunda {

JumpToTrim::JumpToTrim() {
  arg_parser.add_decimal("minimum-jump-length", 3.0)
      .label(_("Minimum jump length"))
      .unit("mm")
      .range(0.0, 1000.0)
      .description(_("Shorter travel is left alone."));
  arg_parser.add_decimal("maximum-jump-length", 0.0)
      .label(_("Maximum jump length"))
      .unit("mm")
      .range(0.0, 10000.0)
      .description(_("Longer travel is left alone; 0 means no upper limit."));
  arg_parser.add_boolean("use-command-symbols", false)
      .label(_("Use command symbols"))
      .description(_("Add trim command symbols instead of setting the trim parameter."));
  arg_parser.ignore("tab");
}

void JumpToTrim::effect() {
  // With no elements to work on, the document is left unchanged.
  if (!get_elements()) {
    skip_output();
    return;
  }
  const double minimum = options.decimal("minimum-jump-length") * PIXELS_PER_MM;
  const double maximum = options.decimal("maximum-jump-length") * PIXELS_PER_MM;
  const bool use_symbols = options.boolean("use-command-symbols");

  std::optional<StitchGroup> last_group;
  EmbroideryElement* previous = nullptr;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    EmbroideryElement& element = *elements[i];
    const EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
    std::vector<StitchGroup> groups = element.embroider(last_group ? &*last_group : nullptr, next);
    // Groups without stitches say nothing about where the needle is.
    std::erase_if(groups, [](const StitchGroup& g) { return g.stitches.empty(); });
    if (!groups.empty() && previous && last_group && groups.front().color == last_group->color) {
      const double travel = last_group->stitches.back().distance(groups.front().stitches.front());
      // Both bounds are inclusive; with the defaults of 3 mm and 0, any travel of 3 mm or more
      // qualifies.
      if (travel >= minimum && (maximum <= 0.0 || travel <= maximum)) {
        const bool has_trim =
            previous->has_command("trim") || previous->get_boolean_param("trim_after", false).value_or(false);
        if (!has_trim) {
          if (use_symbols) {
            add_commands(previous->node, previous->shape(), {"trim"});
          } else {
            previous->node.set("velunda:trim_after", "true");
          }
        }
      }
    }
    // An element without stitches leaves last_group in place, yet previous still moves on to that
    // element.
    if (!groups.empty()) last_group = groups.back();
    previous = &element;
  }
}

}  // namespace velunda
