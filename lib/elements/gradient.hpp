// The gradient that fills a node, read from the document: the
// gradient element and the ones it refers to (href), its end points mapped
// into document coordinates, and its stops with their computed colours.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/element.hpp"
#include "stitches/linear_gradient_fill.hpp"
#include "threads/thread_color.hpp"

namespace velunda {

class EmbroideryElement;

struct LinearGradientStop {
  double offset = 0.0;  // 0 to 1, never below an earlier stop's
  std::string color;    // as written ("stop-color", default black)
  double opacity = 1.0;
};

struct LinearGradient {
  host::Element element;  // the gradient element the fill names
  Point start;            // document coordinates
  Point end;
  std::vector<LinearGradientStop> stops;

  // The stops as the fill method takes them: opacity 0 gives "none".
  GradientSpec spec() const;
  // atan2 of the direction from start to end.
  double angle() const;
};

// The linear gradient of the element's "fill", or absent (no gradient, a
// radial one, or one without stops). Stop offsets follow SVG: clamped to
// 0..1 and never less than the previous stop's.
std::optional<LinearGradient> linear_gradient_of(const EmbroideryElement& element);

// The thread colour for a fill that names any gradient (linear or radial):
// the colour of the stop that covers most of the shape; transparent stops
// count for nothing. Absent when the fill names no gradient with stops.
std::optional<std::string> gradient_thread_color(const EmbroideryElement& element);

}  // namespace velunda
