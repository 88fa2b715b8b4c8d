/*
 * Gives a Point the text form "(x, y)" with three decimals each, and sends that text to streams.
 */
#include "utils/point.hpp"

#include <cstdio>

namespace velunda {

std::string Point::to_string() const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.3f, %.3f)", x, y);
  return buf;
}

std::ostream& operator<<(std::ostream& os, const Point& p) { return os << p.to_string(); }

}  // namespace velunda
