// The table of element types that classification builds elements with.
// A type not yet available is an empty entry; its nodes become an
// UnavailableElement that explains this when it is stitched.
#pragma once

#include <functional>
#include <string>

#include "elements/element.hpp"

namespace velunda {

using ElementFactory = std::function<ElementPtr(host::Element)>;

struct ElementTypes {
  ElementFactory fill;    // FillStitch
  ElementFactory stroke;  // Stroke
  ElementFactory satin;   // SatinColumn
  ElementFactory clone;   // Clone
};

// The process's table (tests may replace entries).
ElementTypes& element_types();

}  // namespace velunda
