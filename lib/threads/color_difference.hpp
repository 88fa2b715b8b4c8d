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

// The CIE94 difference of `sample` from `reference` with K_L = 2 and the
// graphic-arts weights K_C = K_H = 1, K_1 = 0.045, K_2 = 0.015. The chroma
// weights use the reference's chroma, so the order of the colours matters.
// (Little CMS's cmsCIE94DeltaE uses other weights and a symmetric chroma.)
double delta_e_cie94(const LabColor& reference, const LabColor& sample);

// The CIE94 difference of a colour from a reference thread colour.
double compare_thread_colors(const ThreadColor& color1, const ThreadColor& color2);

}  // namespace velunda
