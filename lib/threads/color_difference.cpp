// The sRGB to L*a*b* transform is built once per process and shared; it is
// created without a cache, which makes concurrent cmsDoTransform calls safe.
#include "threads/color_difference.hpp"

#include <algorithm>
#include <cmath>

#include <lcms2.h>

#include <memory>
#include <stdexcept>
#include <type_traits>

#include "threads/thread_color.hpp"

namespace velunda {

namespace {

struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<std::remove_pointer_t<cmsHPROFILE>, ProfileCloser>;
using Transform = std::unique_ptr<std::remove_pointer_t<cmsHTRANSFORM>, TransformDeleter>;

Transform make_srgb_to_lab() {
  Profile srgb(cmsCreate_sRGBProfile());
  Profile lab(cmsCreateLab4Profile(nullptr));  // D50
  if (!srgb || !lab) throw std::runtime_error("Little CMS could not create the sRGB or Lab profile");
  Transform transform(cmsCreateTransform(srgb.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
  if (!transform) throw std::runtime_error("Little CMS could not create the sRGB to Lab transform");
  return transform;  // the transform keeps what it needs of the profiles
}

}  // namespace

LabColor srgb_to_lab(const std::array<double, 3>& rgb) {
  static const Transform transform = make_srgb_to_lab();
  double in[3] = {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
  cmsCIELab out{};
  cmsDoTransform(transform.get(), in, &out, 1);
  return {out.L, out.a, out.b};
}

double delta_e_cie94(const LabColor& reference, const LabColor& sample) {
  // Textile weighting of lightness (K_L = 2), the graphic-arts chroma and
  // hue weights, both scaled by the reference colour's chroma.
  constexpr double K_L = 2.0, K_C = 1.0, K_H = 1.0, K_1 = 0.045, K_2 = 0.015;
  double c1 = std::hypot(reference.a, reference.b);
  double c2 = std::hypot(sample.a, sample.b);
  double dl = reference.L - sample.L;
  double dc = c1 - c2;
  double da = reference.a - sample.a;
  double db = reference.b - sample.b;
  double dh2 = std::max(0.0, da * da + db * db - dc * dc);
  double sc = 1.0 + K_1 * c1;
  double sh = 1.0 + K_2 * c1;
  double l = dl / K_L;
  double c = dc / (K_C * sc);
  return std::sqrt(l * l + c * c + dh2 / ((K_H * sh) * (K_H * sh)));
}

double compare_thread_colors(const ThreadColor& color1, const ThreadColor& color2) {
  return delta_e_cie94(srgb_to_lab(color1.rgb), srgb_to_lab(color2.rgb));
}

}  // namespace velunda
