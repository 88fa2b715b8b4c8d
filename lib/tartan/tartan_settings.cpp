// Tartan settings (see tartan_settings.hpp).
#include "tartan/tartan_settings.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "i18n.hpp"

namespace velunda {

namespace {

using json = nlohmann::json;

// A number is accepted as is, or parsed from the leading number of a string, so "12mm" gives 12.
// Unparsable text, infinities and NaN leave the value unchanged.
void read(const json& object, const char* key, double& value) {
  auto found = object.find(key);
  if (found == object.end()) return;
  if (found->is_number()) {
    double number = found->get<double>();
    if (std::isfinite(number)) value = number;
  } else if (found->is_string()) {
    try {
      double number = std::stod(found->get<std::string>());
      if (std::isfinite(number)) value = number;
    } catch (const std::exception&) {
    }
  }
}

void read(const json& object, const char* key, bool& value) {
  auto found = object.find(key);
  if (found == object.end()) return;
  // A number also counts as a boolean: zero is false and anything else is true. Other types leave
  // the value unchanged.
  if (found->is_boolean()) value = found->get<bool>();
  if (found->is_number()) value = found->get<double>() != 0.0;
}

void read(const json& object, const char* key, std::string& value) {
  auto found = object.find(key);
  if (found != object.end() && found->is_string()) value = found->get<std::string>();
}

// Integers go through the double reader and are rounded to nearest. For example, 2.5 becomes 3.
// Values outside ±1e6 are ignored so that the cast cannot overflow.
void read(const json& object, const char* key, int& value) {
  double number = value;
  read(object, key, number);
  if (number >= -1e6 && number <= 1e6) value = static_cast<int>(std::lround(number));
}

}  // namespace

TartanSettings TartanSettings::editor_defaults() {
  TartanSettings settings;
  // This palette is in the register's letter notation, unlike DEFAULT_TARTAN_PALETTE, which uses
  // bracketed colours.
  settings.palette = "K/10 W/?10";
  return settings;
}

TartanSettings read_tartan_settings(std::string_view text, const TartanSettings& defaults) {
  // Parsing with exceptions off returns a discarded value for invalid JSON, so invalid JSON and
  // valid non-object JSON both end in the same error.
  json object = json::parse(text.begin(), text.end(), nullptr, false);
  if (object.is_discarded() || !object.is_object()) {
    throw TartanSettingsError(_("The tartan settings of this object cannot be read. Please open the tartan "
                                "editor (Extensions > Velunda > Tools: Fill > Tartan) and apply a pattern."));
  }
  // Keys are read one by one over a copy of the defaults, so unknown keys are ignored and missing
  // ones keep their defaults.
  TartanSettings settings = defaults;
  read(object, "palette", settings.palette);
  read(object, "rotate", settings.rotate);
  read(object, "offset_x", settings.offset_x);
  read(object, "offset_y", settings.offset_y);
  read(object, "symmetry", settings.symmetry);
  read(object, "scale", settings.scale);
  read(object, "min_stripe_width", settings.min_stripe_width);
  read(object, "equal_warp_weft", settings.equal_warp_weft);
  read(object, "output", settings.output);
  read(object, "stitch_type", settings.stitch_type);
  read(object, "row_spacing", settings.row_spacing);
  read(object, "angle_warp", settings.angle_warp);
  read(object, "angle_weft", settings.angle_weft);
  read(object, "bean_stitch_repeats", settings.bean_stitch_repeats);
  return settings;
}

std::string tartan_settings_to_json(const TartanSettings& s) {
  json object = {{"palette", s.palette},
                 {"rotate", s.rotate},
                 {"offset_x", s.offset_x},
                 {"offset_y", s.offset_y},
                 {"symmetry", s.symmetry},
                 {"scale", s.scale},
                 {"min_stripe_width", s.min_stripe_width},
                 {"equal_warp_weft", s.equal_warp_weft},
                 {"output", s.output},
                 {"stitch_type", s.stitch_type},
                 {"row_spacing", s.row_spacing},
                 {"angle_warp", s.angle_warp},
                 {"angle_weft", s.angle_weft},
                 {"bean_stitch_repeats", s.bean_stitch_repeats}};
  // The JSON is dumped compact, with no indentation. Key order follows the JSON library's object
  // ordering, not the order of the list.
  return object.dump();
}

Palette tartan_palette(const TartanSettings& settings) {
  Palette palette;
  palette.update_from_code(settings.palette);
  return palette;
}

// The code is parsed again on every call.
double get_palette_width(const TartanSettings& settings, int direction) {
  return tartan_palette(settings).get_palette_width(settings.scale, settings.min_stripe_width, direction);
}

std::pair<std::vector<Stripe>, std::vector<Stripe>> get_tartan_stripes(const TartanSettings& settings) {
  Palette palette = tartan_palette(settings);
  auto usable = [&](int direction) {
    const auto& stripes = palette.palette_stripes[direction];
    // A direction counts only if it has positive width at the settings' scale and at least one
    // stitched stripe. Hidden and stroke-only stripes alone produce nothing to sew.
    if (palette.get_palette_width(settings.scale, settings.min_stripe_width, direction) <= 0.0) return false;
    for (const Stripe& stripe : stripes) {
      if (stripe.render == STRIPE_STITCHED) return true;
    }
    return false;
  };
  std::vector<Stripe> warp, weft;
  if (usable(0)) warp = palette.palette_stripes[0];
  // Equal warp and weft is decided by the parsed palette's flag, not by the settings' own
  // equal_warp_weft. The weft then copies the warp, even when the warp was rejected and is empty.
  if (palette.equal_warp_weft) {
    weft = warp;
  } else if (usable(1)) {
    weft = palette.palette_stripes[1];
  }
  return {std::move(warp), std::move(weft)};
}

}  // namespace velunda
