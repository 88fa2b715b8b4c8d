// A tartan shape as separate SVG elements: one fill path per stripe band
// (with the warp's or the weft's stitch angle), one running-stitch path per
// narrow stripe line, and running-stitch travel paths along the outline
// between them. Each colour's bands and lines are ordered by the auto-fill
// routing, warp and weft of a colour are joined, and legacy bands begin in
// the corner nearest to where the routing enters them, so that each colour
// is sewn in one go. The shape stays in the group, hidden, so that the tartan can
// be edited again.
#pragma once

#include <string>

#include "geos/geometry.hpp"
#include "host/element.hpp"
#include "tartan/tartan_settings.hpp"

namespace velunda {

// Ids of generated tartan groups start with this.
inline constexpr const char* TARTAN_GROUP_PREFIX = "velunda-tartan";

bool is_tartan_group(host::Element node);

class TartanSvgGroup {
 public:
  explicit TartanSvgGroup(const TartanSettings& settings);

  // The group of the shape's elements; a shape already inside a tartan
  // group has the group's content replaced.
  host::Element generate(host::Element shape) const;

 private:
  void add_polygon_elements(host::Element group, host::Element shape, const std::string& transform,
                            const geos::GeometryView& polygon) const;

  TartanSettings settings_;
  Palette palette_;
  std::vector<Stripe> warp_;
  std::vector<Stripe> weft_;
};

}  // namespace velunda
