// The tartan fill's parameters taken from a fill element.
#pragma once

#include "stitches/tartan_fill.hpp"

namespace velunda {

class FillStitch;

// The element's stitch settings (row spacing, rows per thread, angle,
// herringbone ...) for tartan_fill(). The pattern settings and the start
// and end points are left as they are by default.
TartanFillParams tartan_fill_params(const FillStitch& element);

}  // namespace velunda
