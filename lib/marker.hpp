// Markers: paths carrying a special start marker are not sewn themselves;
// they act as patterns, guide lines or anchor lines for the other objects
// of their group.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "geos/geometry.hpp"
#include "host/element.hpp"

namespace velunda {

class EmbroideryElement;

inline constexpr std::array<const char*, 3> MARKER = {"anchor-line", "pattern", "guide-line"};

// Whether the node's own style attribute carries a start marker of one of
// the kinds.
bool has_marker(host::Element node, const std::vector<std::string>& kinds = {MARKER.begin(), MARKER.end()});
// Adds "marker-<position>: url(#velunda-<kind>-marker)" to the node's style
// and makes sure the definition exists.
void set_marker(host::Element node, const std::string& position, const std::string& kind);
// Copies the marker definition into the document's defs once.
void ensure_marker(host::Element svg, const std::string& kind);
// Normalises the marker references of copied-in nodes below `group`.
void ensure_marker_symbols(host::Element group);
// Whether any child of the node's parent (the node included) carries a
// marker.
bool is_grouped_with_marker(host::Element node);

struct MarkerElements {
  std::vector<geos::Geometry> fill;    // fill shapes
  std::vector<geos::Geometry> stroke;  // multi-line strings of stroke paths
  std::vector<std::shared_ptr<EmbroideryElement>> satin;
};

// The marker objects of one kind that share the node's parent group.
MarkerElements get_marker_elements(host::Element node, const std::string& kind, bool get_fills = true,
                                   bool get_strokes = true, bool get_satins = false);

// The same as texts for the stitch cache key: shapes as WKT, satin columns
// as their path in cubic form.
std::vector<std::string> get_marker_elements_cache_key_data(host::Element node, const std::string& kind);

}  // namespace velunda
