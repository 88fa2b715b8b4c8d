// Placing the glyphs of a lettering group one by one along a path: each
// glyph is moved to its distance along the path and turned to the path's
// direction there; further lines follow on curves offset by the leading.
#pragma once

#include <string>
#include <vector>

#include "host/element.hpp"
#include "utils/point.hpp"

namespace velunda::lettering {

// Renders the group's saved text anew (without colour sort and alignment)
// and places it along the first subpath of `path`. `text_position` is
// "left" (also any unknown value), "center", "right" or "stretch".
// VelundaException with the user's message when the group has no glyphs or
// its font cannot be found.
class TextAlongPath {
 public:
  TextAlongPath(host::Element lettering_group, host::Element path, std::string text_position);

  // The glyphs that reach before the path's start or past its end (they
  // are clamped to its first or last point).
  std::size_t glyphs_off_path() const { return glyphs_off_path_; }

 private:
  void place_line(host::Element line_group, const std::vector<Point>& path_line);

  std::string text_position_;
  double font_scale_ = 1.0;
  bool rtl_ = false;
  std::size_t glyphs_off_path_ = 0;
};

// The point at distance `distance` along the polyline, clamped to its ends.
Point point_along(const std::vector<Point>& line, double distance);
double polyline_length(const std::vector<Point>& line);

}  // namespace velunda::lettering
