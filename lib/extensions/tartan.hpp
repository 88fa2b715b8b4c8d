// tartan: designs a tartan for the selected filled shapes. Without pattern
// options the tartan editor opens (a split window with a live preview),
// starting from the first shape's tartan; with options given on the command
// line (or when no window can be opened) the pattern (a tartan code in any
// notation, rotation, scale, offsets, symmetry) and the stitch settings come
// from the options, or the first shape's tartan. The output is either
// the shape itself as a tartan fill ("embroidery") or a group of separate
// fill and stroke paths that imitate the tartan ("svg").
#pragma once

#include <string>
#include <vector>

#include "extensions/base.hpp"
#include "tartan/tartan_settings.hpp"

namespace velunda {

// The element settings of a tartan fill, as the attribute texts written to
// every shape.
struct TartanElementSettings {
  std::string tartan_angle = "-45";
  std::string rows_per_thread = "2";
  std::string row_spacing_mm = "0.25";
  std::string herringbone_width_mm = "0";
  std::string fill_underlay = "True";
  std::string bean_stitch_repeats = "0";

  // The shape's own settings, the defaults where it has none.
  static TartanElementSettings of_shape(host::Element shape);
};

class Tartan : public VelundaExtension {
  VELUNDA_COMMAND(Tartan)
 public:
  Tartan();
  void effect() override;

  // The shapes a selection stands for: groups searched (but a generated
  // tartan group stands for the shape it was made from), each shape once,
  // only embroiderable ones with a fill.
  static std::vector<host::Element> tartan_shapes(const std::vector<host::Element>& selection);
  // The shape as a tartan fill again; one inside a generated group is
  // moved out in front of it, keeping its place on the page, and the group
  // is deleted.
  static void restore_embroidery_element(host::Element shape);
  // Writes the tartan to every shape: a tartan fill ("embroidery" output)
  // or a generated group of separate elements ("svg").
  static void apply_tartan(const std::vector<host::Element>& shapes, const TartanSettings& settings,
                           const TartanElementSettings& element_settings);

 private:
  // Whether any of the command's options was given.
  bool pattern_options_given() const;
  TartanSettings settings_from_options() const;
  TartanElementSettings element_settings_from_options() const;
  // Runs the editor window; false when no window can be opened.
  bool run_editor(const std::vector<host::Element>& shapes);
};

}  // namespace velunda
