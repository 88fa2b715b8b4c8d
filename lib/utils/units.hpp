// The one unit constant the stitching kernel needs: user units (CSS pixels,
// 96 per inch) per millimetre.
#pragma once

namespace velunda {

inline constexpr double PIXELS_PER_MM = 3.7795275590551185;

}  // namespace velunda
