// The tartan sett: stripes of colour and width for the warp and the weft,
// read from and written to the three code notations (our own bracket
// codes, the register's letter codes with thread counts, and the register's
// "Threadcount"/"Pallet" text answers).
//
// Widths are millimetres.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace velunda {

// How a stripe is sewn.
enum StripeRender : int {
  STRIPE_HIDDEN = 0,       // spacer for fill and stroke: nothing is stitched there
  STRIPE_STITCHED = 1,     // stitched
  STRIPE_STROKE_ONLY = 2,  // spacer for strokes: covered by the preceding fill colour
};

struct Stripe {
  int render = STRIPE_STITCHED;
  std::string color = "#000000";  // #RRGGBB
  double width = 0.0;             // mm

  bool operator==(const Stripe&) const = default;
};

// No code may hold more stripes than this per direction: beyond it the
// pattern cannot be drawn or sewn in reasonable time.
inline constexpr std::size_t MAX_TARTAN_STRIPES = 10000;

// The colour of a register letter code ("K", "dg" ...), matched without
// regard to case; "" for letters not in the register.
std::string string_to_color(std::string_view letters);

class Palette {
 public:
  std::string palette_code;
  std::array<std::vector<Stripe>, 2> palette_stripes;  // warp, weft
  bool symmetry = true;
  bool equal_warp_weft = true;
  double tt_unit = 0.5;  // mm per thread of thread-count codes

  // Reads any of the three notations and rewrites palette_code in our
  // own. Unknown colours become hidden black stripes and are listed in
  // unknown_colors(). VelundaException for a code of more than
  // MAX_TARTAN_STRIPES stripes in one direction.
  void update_from_code(std::string_view code);
  // palette_code from the stripes.
  void update_code();
  void update_symmetry(bool symmetric);
  // From the editor's rows: the warp, and the weft when they differ.
  void update_from_stripes(const std::vector<Stripe>& warp, const std::vector<Stripe>& weft, bool symmetric,
                           bool equal);

  // The width a direction (0 warp, 1 weft) takes, scaled: the fill stripes'
  // width, or the narrow stripes' width when there is no fill stripe.
  double get_palette_width(double scale_percent, double min_stripe_width, int direction = 0) const;

  // Colour names or letters of the last code read that are not colours.
  const std::vector<std::string>& unknown_colors() const { return unknown_colors_; }

 private:
  std::vector<std::string> unknown_colors_;
};

// Shortest decimal text that reads back to the same number; whole numbers
// keep ".0" (5.0, 2.4).
std::string format_stripe_width(double width);

}  // namespace velunda
