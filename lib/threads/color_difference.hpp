// Perceptual colour difference for thread matching: sRGB to CIE L*a*b* and
// the CIE94 difference, both computed by Little CMS.
#pragma once

#include <array>

namespace velunda {

class ThreadColor;

struct LabColor {
  double L = 0.0;
  double a = 0.0;
  double b = 0.0;
};

// sRGB components 0-255 to CIE L*a*b* (D50 white, the ICC connection space,
// relative colorimetric). Safe to call from several threads.
LabColor srgb_to_lab(const std::array<double, 3>& rgb);

// Little CMS's CIE94 difference. It is symmetric in its arguments.
double delta_e_cie94(const LabColor& first, const LabColor& second);

// The CIE94 difference of two thread colours.
double compare_thread_colors(const ThreadColor& color1, const ThreadColor& color2);

}  // namespace velunda
