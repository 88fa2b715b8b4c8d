// Exceptions thrown by the GEOS wrappers.
#pragma once

#include <stdexcept>

namespace velunda::geos {

// A GEOS operation failed; what() carries the operation and GEOS's message.
class GeosError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Input refused before it reached GEOS: non-finite coordinates or distances,
// wrong geometry types, out-of-range arguments. Several of these would crash
// GEOS itself rather than fail cleanly.
class InvalidInput : public GeosError {
 public:
  using GeosError::GeosError;
};

}  // namespace velunda::geos
