// The tartan settings of an element (the JSON object of its velunda:tartan
// attribute) and the stripes they give.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exceptions.hpp"
#include "tartan/palette.hpp"

namespace velunda {

class TartanSettingsError : public VelundaException {
 public:
  using VelundaException::VelundaException;
};

// The pattern used by a tartan fill without settings of its own.
inline constexpr const char* DEFAULT_TARTAN_PALETTE = "(#101010)/5.0 (#FFFFFF)/?5.0";

struct TartanSettings {
  std::string palette = DEFAULT_TARTAN_PALETTE;
  double rotate = 0.0;    // degrees
  double offset_x = 0.0;  // mm
  double offset_y = 0.0;  // mm
  bool symmetry = true;
  double scale = 100.0;           // percent
  double min_stripe_width = 1.0;  // mm
  // Kept by the editor.
  bool equal_warp_weft = true;
  std::string output = "embroidery";  // or "svg"
  std::string stitch_type = "legacy_fill";
  double row_spacing = 1.0;  // mm
  double angle_warp = 0.0;   // degrees
  double angle_weft = 90.0;  // degrees
  int bean_stitch_repeats = 0;

  // The settings a new design in the editor starts from.
  static TartanSettings editor_defaults();
};

// Settings from the attribute's JSON text; keys missing or of the wrong
// type keep their value from `defaults`. TartanSettingsError for text that
// is not a JSON object.
TartanSettings read_tartan_settings(std::string_view json, const TartanSettings& defaults = {});
std::string tartan_settings_to_json(const TartanSettings& settings);

// The palette of the settings' code (read with the register's thread unit).
Palette tartan_palette(const TartanSettings& settings);
// mm; direction 0 warp, 1 weft.
double get_palette_width(const TartanSettings& settings, int direction = 0);
// Warp and weft stripes; a direction without width or without a stitched
// stripe gets none; with equal warp and weft the weft is the warp.
std::pair<std::vector<Stripe>, std::vector<Stripe>> get_tartan_stripes(const TartanSettings& settings);

}  // namespace velunda
