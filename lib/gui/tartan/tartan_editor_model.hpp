// The tartan editor's model, without a window: the warp and weft stripe
// rows, the settings, and the code text kept in step with them. Every
// change of rows rewrites the code; applying a code rebuilds the rows.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tartan/palette.hpp"
#include "tartan/tartan_settings.hpp"

namespace velunda {

enum TartanColumn : int { WARP = 0, WEFT = 1 };

class TartanEditorModel {
 public:
  // The editor's defaults, updated from a shape's velunda:tartan text when
  // it can be read (otherwise the defaults stay).
  explicit TartanEditorModel(const std::optional<std::string>& tartan_json = std::nullopt);

  const TartanSettings& settings() const { return settings_; }
  const std::vector<Stripe>& rows(TartanColumn column) const { return rows_[column]; }
  const std::string& code() const { return settings_.palette; }
  // Colours of the last applied code that are not colours.
  const std::vector<std::string>& unknown_colors() const { return palette_.unknown_colors(); }

  // ---- stripe rows (indexes out of range are ignored)
  void add_stripe(TartanColumn column);
  void remove_stripe(TartanColumn column, std::size_t index);
  void move_up(TartanColumn column, std::size_t index);
  void set_render(TartanColumn column, std::size_t index, int render);
  // With linked colours every stripe of the old colour, in both columns,
  // takes the new one. Text that is not a colour is ignored.
  void set_color(TartanColumn column, std::size_t index, const std::string& color);
  void set_width(TartanColumn column, std::size_t index, double width_mm);  // 0 to 500
  void set_link_colors(bool linked) { link_colors_ = linked; }
  bool link_colors() const { return link_colors_; }
  // A stripe that will be sewn as running stitch (shown greyed).
  bool is_narrow(TartanColumn column, std::size_t index) const;

  // ---- pattern settings (clamped to the editor's ranges)
  void set_symmetry(bool symmetric);
  void set_equal_warp_weft(bool equal);
  void set_rotate(double degrees);       // -180 to 180
  void set_scale(double percent);        // 0 to 1000
  void set_offset_x(double mm);          // 0 to 500
  void set_offset_y(double mm);          // 0 to 500
  void set_min_stripe_width(double mm);  // 0 to 100
  void set_output(const std::string& output);            // "embroidery" or "svg"
  void set_stitch_type(const std::string& stitch_type);  // "legacy_fill" or "auto_fill"
  // The separate SVG elements' fills and lines.
  void set_row_spacing(double mm);          // 0.01 to 500
  void set_angle_warp(double degrees);      // -90 to 90
  void set_angle_weft(double degrees);      // -90 to 90
  void set_bean_stitch_repeats(int repeats);  // 0 to 10

  // ---- the code
  // Reads a code in any notation; the rows, the symmetry and the equality
  // follow it and the code text becomes the normalised code. The thread
  // unit applies to the register's Threadcount texts.
  void apply_code(const std::string& text, double thread_unit_mm = 0.2);
  // The thread unit field is for register texts only.
  static bool thread_unit_enabled(const std::string& text);

  std::string settings_json() const { return tartan_settings_to_json(settings_); }

 private:
  void rows_changed();

  TartanSettings settings_;
  Palette palette_;
  std::array<std::vector<Stripe>, 2> rows_;
  bool link_colors_ = false;
};

}  // namespace velunda
