/*
 * Replaces element colours with the nearest colours of a thread palette the user picks.
 * ApplyPalette::effect collects the stitchable elements and asks for a palette, preselecting the
 * last one chosen. It stores that choice in global settings, rewrites styles through
 * apply_palette_to_elements and records the palette name in the document metadata. Fills that use
 * a gradient get each stop recoloured instead of the fill, and clones are left unchanged. Each
 * early return skips writing the document.
 */
#include "extensions/apply_palette.hpp"

#include <algorithm>

#include "elements/clone.hpp"
#include "elements/discovery.hpp"
#include "elements/fill_stitch.hpp"
#include "elements/satin_column.hpp"
#include "elements/stroke.hpp"
#include "gui/about_window.hpp"
#include "gui/message_window.hpp"
#include "gui/palette_window.hpp"
#include "host/document.hpp"
#include "i18n.hpp"
#include "threads/catalog.hpp"
#include "utils/settings.hpp"

namespace velunda {

namespace {

// The longest chain of gradients referring to one another that is followed.
constexpr std::size_t MAX_GRADIENT_CHAIN = 32;

// Parses the colour text and returns the hex of the palette's nearest thread. An unparseable
// colour or no match yields nullopt instead of an error, so the stop keeps its colour.
std::optional<std::string> nearest_hex(const std::string& color_text, const ThreadPalette& palette) {
  try {
    const ThreadColor* nearest = palette.nearest_color(ThreadColor(color_text));
    if (nearest) return nearest->to_hex_str();
  } catch (const InvalidColorError&) {
  }
  return std::nullopt;
}

// The stops of the gradient a "url(#id)" fill names: the gradient's own, or
// those of the first gradient it refers to that has any.
std::vector<host::Element> gradient_stops(const host::Document& document, const std::string& fill) {
  host::Element gradient = document.get_element_by_id(fill);
  std::vector<host::Element> seen;
  // Follows href links from gradient to gradient. The seen list stops cycles (A to B to A ends
  // after two), and the chain is capped at MAX_GRADIENT_CHAIN.
  for (host::Element e = gradient; e && seen.size() < MAX_GRADIENT_CHAIN; e = e.href_target()) {
    // A target that is not a gradient ends the search with no stops.
    if (!e.is(host::Tag::LinearGradient) && !e.is(host::Tag::RadialGradient)) break;
    if (std::find(seen.begin(), seen.end(), e) != seen.end()) break;
    seen.push_back(e);
    std::vector<host::Element> stops;
    for (host::Element child : e.children())
      if (child.is(host::Tag::Stop)) stops.push_back(child);
    if (!stops.empty()) return stops;
  }
  return {};
}

// The whole style is read, changed and written back, so its other properties are kept.
void set_style_property(host::Element node, const std::string& property, const std::string& value) {
  host::Style style = node.style();
  style.set(property, value);
  node.set_style(style);
}

}  // namespace

void apply_palette_to_elements(const ElementList& elements, const ThreadPalette& palette) {
  for (const ElementPtr& element : elements) {
    // Clones are skipped, so their source's colours are not applied twice.
    if (dynamic_cast<const Clone*>(element.get())) continue;
    if (auto* fill = dynamic_cast<const FillStitch*>(element.get())) {
      const std::optional<std::string> fill_text = fill->get_style("fill");
      if (fill_text && fill_text->starts_with("url")) {
        for (host::Element stop : gradient_stops(fill->node.document(), *fill_text)) {
          // A stop without stop-color counts as black, the SVG default.
          const std::string stop_color = stop.style_value("stop-color").value_or("#000000");
          if (std::optional<std::string> hex = nearest_hex(stop_color, palette)) {
            set_style_property(stop, "stop-color", *hex);
            // The colour may also be a presentation attribute; updating it too keeps attribute and
            // style in agreement.
            if (stop.has("stop-color")) stop.set("stop-color", *hex);
          }
        }
        continue;
      }
      if (const ThreadColor* nearest = palette.nearest_color(fill->color())) {
        set_style_property(fill->node, "fill", nearest->to_hex_str());
      }
      continue;
    }
    // Strokes and satin columns are recoloured through their stroke. Any other element type, or
    // one without a colour, is skipped.
    std::optional<ThreadColor> color;
    if (auto* stroke = dynamic_cast<const Stroke*>(element.get())) color = stroke->color();
    if (auto* satin = dynamic_cast<const SatinColumn*>(element.get())) color = satin->color();
    if (!color) continue;
    if (const ThreadColor* nearest = palette.nearest_color(*color)) {
      set_style_property(element->node, "stroke", nearest->to_hex_str());
    }
  }
}

void ApplyPalette::effect() {
  document->selection().clear();
  elements = nodes_to_elements(get_nodes());
  if (elements.empty()) {
    skip_output();
    gui::show_abort_message(_("There is no stitchable element in the document."), std::string(gui::WEBSITE_URL));
    return;
  }

  const std::shared_ptr<const ThreadCatalog> catalog = thread_catalog();
  std::optional<std::string> last = global_settings().get<std::string>("last_applied_palette", "");
  // An empty stored name means there was no earlier choice, so nothing is preselected.
  if (last && last->empty()) last.reset();
  const std::optional<std::string> chosen = gui::choose_palette(catalog->palette_names(), last);
  if (!chosen) {
    skip_output();
    return;
  }
  // The choice is saved before the lookup, so it is preselected next time even if no palette by
  // that name is found.
  global_settings().set("last_applied_palette", *chosen);
  const ThreadPalette* palette = catalog->get_palette_by_name(*chosen);
  if (!palette) {
    skip_output();
    return;
  }
  apply_palette_to_elements(elements, *palette);
  get_velunda_metadata().set("thread-palette", *chosen);
}

}  // namespace velunda
