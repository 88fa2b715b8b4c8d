/*
 * Sets velunda:force_lock_stitches on chosen elements of font glyphs. Glyph layers are groups
 * whose labels start with "GlyphLayer". Every such group and every layer is shown while marking
 * and set to display:none afterwards, whatever its display was before. Each glyph layer can get
 * its last element marked, and elements followed by a same-coloured gap in the distance range can
 * be marked too. Without glyph layers the whole document is treated as one layer and only marking
 * by distance applies.
 */
#include "extensions/lettering_force_lock_stitches.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "elements/discovery.hpp"
#include "elements/satin_column.hpp"
#include "geos/geometry.hpp"
#include "i18n.hpp"
#include "lettering/letter_groups.hpp"
#include "marker.hpp"
#include "svg/tags.hpp"
#include "utils/units.hpp"

namespace velunda {

using lettering::is_embroiderable;

namespace {

constexpr const char* FORCE_LOCK_STITCHES = "velunda:force_lock_stitches";

// Rewrites only the display property of the layer's style, keeping its other properties.
void set_display(host::Element layer, const char* value) {
  host::Style style = layer.style();
  style.set("display", value);
  layer.set_style(style);
}

}  // namespace

LetteringForceLockStitches::LetteringForceLockStitches() {
  arg_parser.add_boolean("distance", false).short_name('d')
      .label("Add force lock stitches by distance")
      .description("Mark elements whose next element of the same color starts within the distances below.");
  arg_parser.add_decimal("min_distance", 1).short_name('i')
      .label("Minimum distance")
      .unit("mm")
      .range(0, 100)
      .precision(1);
  arg_parser.add_decimal("max_distance", 3).short_name('a')
      .label("Maximum distance")
      .unit("mm")
      .range(0, 100)
      .precision(1);
  arg_parser.add_boolean("last_element", false).short_name('l')
      .label("Add force lock stitches to the last element of each glyph");
  arg_parser.add_boolean("satin_only", false).short_name('s')
      .label("Satin columns only")
      .description("Mark satin columns only.");
}

// The last embroiderable descendant in document order wins; markers and ids starting with
// command_connector are never candidates.
void LetteringForceLockStitches::mark_last_element(host::Element layer, bool satin_only) {
  host::Element last;
  for (host::Element node : layer.descendants()) {
    if (!is_embroiderable(node) || has_marker(node)) continue;
    if (node.get("id", "").rfind("command_connector", 0) == 0) continue;
    last = node;
  }
  if (!last) return;
  // With satin_only, a last element that is not a satin column leaves the layer unmarked; no
  // earlier satin is chosen in its place.
  if (satin_only && !last.has("velunda:satin_column")) return;
  last.set(FORCE_LOCK_STITCHES, "true");
}

void LetteringForceLockStitches::mark_by_distance(host::Element layer, bool satin_only, double min_distance,
                                                  double max_distance) {
  // Two passes. The first embroiders every element in order, passing the previous non-empty group
  // and the next element, so each plan is made in its real sequence. The second compares
  // neighbours.
  ElementList layer_elements = nodes_to_elements(iterate_nodes(layer));
  // groups is sized up front and never resized, so last_group can keep pointing into it.
  std::vector<std::vector<StitchGroup>> groups(layer_elements.size());
  const StitchGroup* last_group = nullptr;
  for (std::size_t i = 0; i < layer_elements.size(); ++i) {
    // Checked once per element, so a stop request can end a long layer.
    check_stop_flag();
    const EmbroideryElement* next = i + 1 < layer_elements.size() ? layer_elements[i + 1].get() : nullptr;
    try {
      groups[i] = layer_elements[i]->embroider(last_group, next);
    } catch (const std::exception&) {
      // An element that fails to embroider keeps an empty entry, and the next element is
      // embroidered after the last group that worked.
      continue;
    }
    for (const StitchGroup& group : groups[i]) {
      if (!group.stitches.empty()) last_group = &group;
    }
  }
  for (std::size_t i = 0; i + 1 < layer_elements.size(); ++i) {
    const StitchGroup* own = nullptr;
    for (const StitchGroup& group : groups[i]) {
      // The element's last non-empty group ends it; the next element's first non-empty group
      // starts the following one.
      if (!group.stitches.empty()) own = &group;
    }
    if (own == nullptr) continue;
    const StitchGroup* following = nullptr;
    for (const StitchGroup& group : groups[i + 1]) {
      if (!group.stitches.empty()) {
        following = &group;
        break;
      }
    }
    // Only a same-coloured neighbour counts; a colour change already breaks the thread.
    if (following == nullptr || own->color != following->color) continue;
    const Stitch& last = own->stitches.back();
    double distance = -1;
    // The gap runs from the last stitch to the next element's first stitch. Without one, it is the
    // distance to the next element's shape.
    if (const auto first = layer_elements[i + 1]->first_stitch()) {
      distance = std::hypot(first->x - last.x, first->y - last.y);
    } else {
      try {
        const geos::Geometry& shape = layer_elements[i + 1]->shape();
        if (!shape.is_empty()) distance = shape.distance(geos::Geometry::point(last.x, last.y));
      } catch (const std::exception&) {
      }
    }
    // -1 means the gap could not be measured, so nothing is marked.
    if (distance < 0) continue;
    // Both bounds are exclusive and in px: with 1 and 3 mm, a 2 mm gap is marked, while gaps of
    // exactly 1 mm or 3 mm are not.
    if (!(min_distance * PIXELS_PER_MM < distance && distance < max_distance * PIXELS_PER_MM)) continue;
    // satin_only checks the element being marked, not the one that follows it.
    if (satin_only && dynamic_cast<SatinColumn*>(layer_elements[i].get()) == nullptr) continue;
    layer_elements[i]->node.set(FORCE_LOCK_STITCHES, "true");
  }
}

// Reads the options, collects glyph layers and layers, shows them, marks them, then hides them, in
// that order.
void LetteringForceLockStitches::effect() {
  register_velunda_namespace();
  const double min_distance = options.decimal("min_distance");
  const double max_distance = options.decimal("max_distance");
  // This is only a warning. With max below min the range is empty, so marking by distance marks
  // nothing.
  if (max_distance < min_distance) std::cerr << _("The maximum value is smaller than the minimum value.") << "\n";
  const bool satin_only = options.boolean("satin_only");

  std::vector<host::Element> glyph_layers, layers;
  for (host::Element node : svg().descendants()) {
    if (node.is(host::Tag::Group) && node.label().rfind("GlyphLayer", 0) == 0) glyph_layers.push_back(node);
    if (node.is_layer() || (node.is(host::Tag::Group) && node.label().rfind("GlyphLayer", 0) == 0))
      layers.push_back(node);
  }
  const bool has_glyph_layers = !glyph_layers.empty();
  // With no glyph layers the root stands in, and it is neither shown nor hidden.
  if (!has_glyph_layers) glyph_layers.push_back(svg());
  for (host::Element layer : layers) {
    if (has_glyph_layers) set_display(layer, "inline");
  }
  for (host::Element layer : glyph_layers) {
    // Marking the last element needs real glyph layers.
    if (has_glyph_layers && options.boolean("last_element")) mark_last_element(layer, satin_only);
    if (options.boolean("distance")) mark_by_distance(layer, satin_only, min_distance, max_distance);
  }
  for (host::Element layer : layers) {
    if (has_glyph_layers) set_display(layer, "none");
  }
}

}  // namespace velunda
