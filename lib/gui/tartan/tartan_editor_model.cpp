// The tartan editor's model (see tartan_editor_model.hpp).
#include "gui/tartan/tartan_editor_model.hpp"

#include <algorithm>
#include <cmath>

#include "exceptions.hpp"
#include "threads/thread_color.hpp"

namespace velunda {

namespace {

// A NaN or infinite value gives the fallback. Any other value is clamped, for example 1200 into
// 0–1000 gives 1000.
double clamped(double value, double lo, double hi, double fallback) {
  return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

}  // namespace

TartanEditorModel::TartanEditorModel(const std::optional<std::string>& tartan_json)
    : settings_(TartanSettings::editor_defaults()) {
  if (tartan_json && !tartan_json->empty()) {
    try {
      settings_ = read_tartan_settings(*tartan_json, settings_);
    } catch (const VelundaException&) {
      // Unreadable settings: start from the defaults.
    }
  }
  // apply_code overwrites symmetry and equality with the values the code implies, so the stored
  // values are saved first and put back after it.
  const bool symmetry = settings_.symmetry;
  const bool equal = settings_.equal_warp_weft;
  apply_code(settings_.palette);
  set_symmetry(symmetry);
  // Equal is the state apply_code leaves when the code says so. Only the unequal case is replayed,
  // which also gives the weft a copy of the warp if it has no stripes.
  if (!equal) set_equal_warp_weft(false);
}

void TartanEditorModel::rows_changed() {
  // The palette is rebuilt from the rows, and the code text is replaced by the palette's code, so
  // the code always follows the rows.
  palette_.update_from_stripes(rows_[WARP], rows_[WEFT], settings_.symmetry, settings_.equal_warp_weft);
  settings_.palette = palette_.palette_code;
}

void TartanEditorModel::add_stripe(TartanColumn column) {
  // A new stripe is stitched, black and 5 mm wide.
  rows_[column].push_back(Stripe{STRIPE_STITCHED, "#000000", 5.0});
  rows_changed();
}

void TartanEditorModel::remove_stripe(TartanColumn column, std::size_t index) {
  if (index >= rows_[column].size()) return;
  rows_[column].erase(rows_[column].begin() + static_cast<std::ptrdiff_t>(index));
  rows_changed();
}

void TartanEditorModel::move_up(TartanColumn column, std::size_t index) {
  if (index == 0 || index >= rows_[column].size()) return;
  // Example: rows A, B, C with move_up at index 1 become B, A, C. Index 0 and indexes past the end
  // change nothing.
  std::swap(rows_[column][index - 1], rows_[column][index]);
  rows_changed();
}

void TartanEditorModel::set_render(TartanColumn column, std::size_t index, int render) {
  // A render value outside STRIPE_HIDDEN to STRIPE_STROKE_ONLY is ignored, like a bad index.
  if (index >= rows_[column].size() || render < STRIPE_HIDDEN || render > STRIPE_STROKE_ONLY) return;
  rows_[column][index].render = render;
  rows_changed();
}

void TartanEditorModel::set_color(TartanColumn column, std::size_t index, const std::string& color) {
  if (index >= rows_[column].size()) return;
  std::string hex;
  try {
    // The colour is normalised to a hex string. Text that ThreadColor cannot read leaves every
    // stripe unchanged.
    hex = ThreadColor(color).to_hex_str();
  } catch (const VelundaException&) {
    return;
  }
  // The old colour is copied, not referenced, because the loop also rewrites this stripe's own
  // colour.
  const std::string old = rows_[column][index].color;
  if (link_colors_) {
    for (auto& stripes : rows_) {
      for (Stripe& stripe : stripes) {
        if (stripe.color == old) stripe.color = hex;
      }
    }
  }
  // Set again here so the stripe changes when colours are not linked.
  rows_[column][index].color = hex;
  rows_changed();
}

void TartanEditorModel::set_width(TartanColumn column, std::size_t index, double width_mm) {
  if (index >= rows_[column].size()) return;
  // A non-finite width keeps the stripe's current width.
  rows_[column][index].width = clamped(width_mm, 0.0, 500.0, rows_[column][index].width);
  rows_changed();
}

bool TartanEditorModel::is_narrow(TartanColumn column, std::size_t index) const {
  if (index >= rows_[column].size()) return false;
  // Example: a 5 mm stripe at 20 % scale is 1.0 mm wide, which is not above a 1 mm minimum, so it
  // is narrow.
  return rows_[column][index].width * settings_.scale / 100.0 <= settings_.min_stripe_width;
}

void TartanEditorModel::set_symmetry(bool symmetric) {
  settings_.symmetry = symmetric;
  // The palette recomputes its code for the new symmetry, and the code text takes it.
  palette_.update_symmetry(symmetric);
  settings_.palette = palette_.palette_code;
}

void TartanEditorModel::set_equal_warp_weft(bool equal) {
  settings_.equal_warp_weft = equal;
  // A weft of its own starts as a copy of the warp.
  if (!equal && rows_[WEFT].empty()) rows_[WEFT] = rows_[WARP];
  rows_changed();
}

// A non-finite value gives the default after it: 0° rotation, 100 % scale, no offset and a 1 mm
// minimum width.
void TartanEditorModel::set_rotate(double degrees) { settings_.rotate = clamped(degrees, -180, 180, 0); }
void TartanEditorModel::set_scale(double percent) { settings_.scale = clamped(percent, 0, 1000, 100); }
void TartanEditorModel::set_offset_x(double mm) { settings_.offset_x = clamped(mm, 0, 500, 0); }
void TartanEditorModel::set_offset_y(double mm) { settings_.offset_y = clamped(mm, 0, 500, 0); }
void TartanEditorModel::set_min_stripe_width(double mm) { settings_.min_stripe_width = clamped(mm, 0, 100, 1); }

void TartanEditorModel::set_output(const std::string& output) {
  // Any text other than "svg" selects the embroidery output.
  settings_.output = output == "svg" ? "svg" : "embroidery";
}

void TartanEditorModel::set_stitch_type(const std::string& stitch_type) {
  // Any text other than "auto_fill" selects legacy fill.
  settings_.stitch_type = stitch_type == "auto_fill" ? "auto_fill" : "legacy_fill";
}

// A non-finite value gives 1 mm spacing, 0° warp and 90° weft angles. Bean repeats are whole
// numbers and are clamped without a fallback.
void TartanEditorModel::set_row_spacing(double mm) { settings_.row_spacing = clamped(mm, 0.01, 500, 1); }
void TartanEditorModel::set_angle_warp(double degrees) { settings_.angle_warp = clamped(degrees, -90, 90, 0); }
void TartanEditorModel::set_angle_weft(double degrees) { settings_.angle_weft = clamped(degrees, -90, 90, 90); }
void TartanEditorModel::set_bean_stitch_repeats(int repeats) {
  settings_.bean_stitch_repeats = std::clamp(repeats, 0, 10);
}

bool TartanEditorModel::thread_unit_enabled(const std::string& text) {
  // True when the text has no '(' at all, or when it contains "Threadcount" even with parentheses.
  return text.find('(') == std::string::npos || text.find("Threadcount") != std::string::npos;
}

void TartanEditorModel::apply_code(const std::string& text, double thread_unit_mm) {
  // A fresh Palette is used, so nothing from the previous code carries over.
  Palette palette;
  // The unit is taken only for a Threadcount text and only when it is positive and finite.
  // Otherwise the Palette keeps its own unit.
  if (text.find("Threadcount") != std::string::npos && thread_unit_mm > 0 && std::isfinite(thread_unit_mm)) {
    palette.tt_unit = thread_unit_mm;
  }
  palette.update_from_code(text);
  palette_ = std::move(palette);
  settings_.symmetry = palette_.symmetry;
  settings_.equal_warp_weft = palette_.equal_warp_weft;
  rows_[WARP] = palette_.palette_stripes[0];
  // With equal warp and weft the weft row is left empty, and the warp row stands for both.
  rows_[WEFT] = palette_.equal_warp_weft ? std::vector<Stripe>{} : palette_.palette_stripes[1];
  settings_.palette = palette_.palette_code;
}

}  // namespace velunda
