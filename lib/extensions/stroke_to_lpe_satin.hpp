// stroke_to_lpe_satin: makes strokes into satin columns whose rails the
// editor draws live from the stroke with its pattern-along-path effect and
// one of our rail profiles; run again on such a satin to change its pattern.
#pragma once

#include <string>

#include "extensions/base.hpp"
#include "host/path.hpp"

namespace velunda {

struct LpeSatinPattern {
  const char* name;
  const char* profile;     // one rail's profile in a unit box
  const char* node_types;  // for the editor's node tool
  bool mirrored;           // the second rail mirrors the first
};

// The profiles, by name.
const LpeSatinPattern* find_lpe_satin_pattern(std::string_view name);

// The two rails (and, with `rung`, a rung across node 1) of a pattern as
// path data; widths and length in user units, `mm` the user units per mm.
std::string lpe_satin_pattern_path(const LpeSatinPattern& pattern, double min_width, double max_width, double length,
                                   double mm, bool rung);

class StrokeToLpeSatin : public VelundaExtension {
  VELUNDA_COMMAND(StrokeToLpeSatin)
 public:
  StrokeToLpeSatin();
  void effect() override;

 private:
  // The effect element with this id, created or updated in the defs.
  host::Element effect_element(const std::string& id, const std::string& pattern_path);
  std::string copy_type() const;
};

}  // namespace velunda
