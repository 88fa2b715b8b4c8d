// Linear interpolation between two numbers or two points.
#pragma once

#include "utils/point.hpp"

namespace velunda {

constexpr double lerp(double a, double b, double t) { return (1.0 - t) * a + t * b; }

constexpr Point lerp(const Point& a, const Point& b, double t) { return a * (1.0 - t) + b * t; }

}  // namespace velunda
