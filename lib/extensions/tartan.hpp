// tartan: designs a tartan for the selected filled shapes. The pattern
// (a tartan code in any notation, rotation, scale, offsets, symmetry) and
// the stitch settings come from the command's dialog. The output is either
// the shape itself as a tartan fill ("embroidery") or a group of separate
// fill and stroke paths that imitate the tartan ("svg").
#pragma once

#include <vector>

#include "extensions/base.hpp"
#include "tartan/tartan_settings.hpp"

namespace velunda {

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

 private:
  TartanSettings settings_from_options() const;
};

}  // namespace velunda
