// test_swatches: turns each selected object into a grid of copies in which
// one embroidery parameter grows by a fixed step from copy to copy, for
// sewing out and picking the best settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "elements/param.hpp"
#include "extensions/base.hpp"
#include "gui/test_swatches_window.hpp"

namespace velunda {

class TestSwatches : public VelundaExtension {
  VELUNDA_COMMAND(TestSwatches)
 public:
  void effect() override;

  // One apply makes at most this many copies in all; more would bury the
  // editor without helping anyone choose.
  static constexpr long long MAX_SWATCH_COPIES = 2500;

  static const std::vector<ParamOption>& stroke_choices();
  static const std::vector<ParamOption>& fill_choices();
  static const std::vector<ParamOption>& satin_choices();
  // The choices for the elements: each element type's list once, in the
  // order the types first appear.
  static std::vector<ParamOption> parameter_choices(const ElementList& elements);
  // The parameter the drop-down's text names: the parameter of a choice
  // label, else the typed text without a leading "velunda:" (spaces around
  // it dropped).
  static std::string parameter_name(const std::string& text, const std::vector<ParamOption>& choices);

  // Replaces each of `nodes` by its grid of copies. Returns a message and
  // changes nothing when the settings cannot be used: an empty or unknown
  // parameter name (not one of `known_parameters`, when that is given), a
  // grid outside 1 to 100 rows or columns, too many copies in all, or
  // numbers that are not finite.
  static std::optional<std::string> make_swatches(const std::vector<host::Element>& nodes,
                                                  const gui::SwatchSettings& settings,
                                                  const std::vector<ParamOption>& choices,
                                                  const std::optional<std::vector<std::string>>& known_parameters);
};

}  // namespace velunda
