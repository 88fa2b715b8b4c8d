// Redwork routing: lines that nearly touch are bridged, everything is cut
// where lines cross, and each connected part is walked as an Eulerian
// circuit of a graph in which every line is an edge in both directions, so
// that every line is sewn exactly twice and no jump is needed. The first
// pass over a line is the underpath, the second the visible one.
#pragma once

#include <optional>
#include <vector>

#include "utils/point.hpp"

namespace velunda {

// Crossings are snapped to a grid this fine.
inline constexpr double REDWORK_GRID_SIZE = 0.001;
// A start point this close to a line picks that line.
inline constexpr double REDWORK_START_DISTANCE = 2.0;

// The lines bridged where they come closer than merge_distance (but do not
// touch), merged end to end and cut at every crossing.
std::vector<std::vector<Point>> redwork_lines(const std::vector<std::vector<Point>>& lines, double merge_distance);

// The first line passing within REDWORK_START_DISTANCE of `start` moved to
// the front so that it begins at the point nearest to `start` (split in two
// when that point lies inside it: the part after it first, the part before
// it last).
std::vector<std::vector<Point>> start_redwork_at(std::vector<std::vector<Point>> lines, const Point& start);

struct RedworkPass {
  std::vector<Point> line;
  bool visible = false;  // the second pass over the line
};

// One circuit per connected part, the part of the first line's start first
// and its circuit starting there. Passes over lines shorter than
// min_length are left out.
std::vector<std::vector<RedworkPass>> redwork_circuits(const std::vector<std::vector<Point>>& lines,
                                                       double min_length);

}  // namespace velunda
