// The range of values a number parameter accepts, by parameter name (a name
// means the same thing in every element type). The readers clamp stored
// values to these bounds; the parameter editor refuses typed values beyond
// them instead of storing something that would be read differently.
#pragma once

#include <optional>
#include <string_view>

namespace velunda {

struct ParamBounds {
  std::optional<double> min{};
  std::optional<double> max{};
};

// Unbounded for a parameter without declared bounds.
ParamBounds param_bounds(std::string_view name);

}  // namespace velunda
