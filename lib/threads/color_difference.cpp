// The sRGB to L*a*b* transform is built once per process and shared; it is
// created without a cache, which makes concurrent cmsDoTransform calls safe.
#include "threads/color_difference.hpp"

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

double delta_e_cie94(const LabColor& first, const LabColor& second) {
  cmsCIELab a{first.L, first.a, first.b};
  cmsCIELab b{second.L, second.a, second.b};
  return cmsCIE94DeltaE(&a, &b);
}

double compare_thread_colors(const ThreadColor& color1, const ThreadColor& color2) {
  return delta_e_cie94(srgb_to_lab(color1.rgb), srgb_to_lab(color2.rgb));
}

}  // namespace velunda
