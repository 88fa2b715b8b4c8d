// Reading a zig-zag line (drawn across a column, turning point by turning
// point) as a satin column: the turning points are sorted onto two rails by
// the drawing's pattern, the rails may be smoothed into curves, and rungs
// are taken from the zig-zag's legs.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "utils/point.hpp"

namespace velunda {

// Points closer than this make a sharp corner (the second one is dropped).
inline constexpr double ZIGZAG_SHARP_DISTANCE = 0.3;
inline constexpr double ZIGZAG_SMOOTHING = 0.4;
// Rungs are lengthened this much at both ends so that they cross the rails.
inline constexpr double ZIGZAG_RUNG_EXTENSION = 0.8;

struct ZigzagSatinOptions {
  bool smoothing = true;
  std::string pattern = "square";  // "square", "sawtooth" or "zigzag"
  bool rungs = true;
  bool reduce_rungs = false;
};

// A rail from `start` through cubic segments (handle, handle, end); a
// straight rail has handles equal to its points.
struct CubicRail {
  Point start;
  std::vector<std::array<Point, 3>> curves;
};

struct ZigzagSatin {
  std::vector<CubicRail> rails;  // two, or none when too few points
  std::vector<std::pair<Point, Point>> rungs;
};

ZigzagSatin zigzag_line_to_satin(const std::vector<Point>& points, const ZigzagSatinOptions& options);

}  // namespace velunda
