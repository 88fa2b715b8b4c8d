// satin_multicolor: turns each selected satin column into coloured copies
// that together look like one satin with colour stripes along it. Without
// the colours given as options the dialog with its live preview sets them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "extensions/base.hpp"
#include "extensions/satin_multicolor_stripes.hpp"
#include "stitch_plan/stitch_plan.hpp"

namespace velunda {

inline constexpr const char* MULTICOLOR_SATIN_URL = "https://velunda.org/docs/satin-tools/#multicolor-satin";

class SatinMulticolor : public VelundaExtension {
  VELUNDA_COMMAND(SatinMulticolor)
 public:
  SatinMulticolor();
  void effect() override;

  // Deletes the copy groups of the previous run (`groups`), then puts a
  // "Multicolor Satin Group" with the coloured copies right after each
  // satin and stores the new groups in `groups`.
  static void update_satin_elements(const std::vector<host::Element>& satins, const SatinMulticolorSettings& settings,
                                    std::vector<host::Element>& groups);

  // Embroiders the copies in `groups` in order. An element that cannot be
  // stitched is skipped with a line in `warnings`; absent when nothing
  // produced stitches. Polls check_stop_flag() after each copy.
  static std::optional<StitchPlan> stitch_copies(const std::vector<host::Element>& groups, double collapse_len_mm,
                                                 double min_stitch_len_mm, std::vector<std::string>& warnings);

  // The settings the options give, when colours are given ("--colors"):
  // nullopt when the dialog should ask. Throws UsageError for values
  // that cannot be used.
  std::optional<SatinMulticolorSettings> settings_from_options() const;
};

}  // namespace velunda
