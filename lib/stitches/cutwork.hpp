// Cutwork segmentation: a cutwork needle cuts only along a range of
// directions, so a line is split into pieces by the direction of each
// segment and every piece goes to the needles whose range holds it.
#pragma once

#include <vector>

#include "utils/point.hpp"

namespace velunda {

// A needle's range of directions in whole degrees from 0 to 180. A range
// whose start is greater than its end wraps through 180/0.
struct CutworkNeedle {
  int number = 0;
  int start = 0;
  int end = 0;
  // A range whose start equals its end is switched off.
  bool enabled() const { return start != end; }
};

// One piece of a line for one needle.
struct CutworkPiece {
  int needle = 0;
  std::vector<Point> points;
};

// The direction of the segment in whole degrees from 0 to 180 (halves
// rounded to even); both orientations of a segment give the same value.
int segment_direction(const Point& start, const Point& end);

// Whether the direction lies in the range start..end (wrapping when
// start > end + 1).
bool direction_in_range(int direction, int start, int end);

// The pieces of the line in the order they are completed: a needle's piece
// runs over consecutive segments in its range and ends where the line
// leaves the range or ends. Switched-off needles get nothing.
std::vector<CutworkPiece> cutwork_pieces(const std::vector<Point>& line, const std::vector<CutworkNeedle>& needles);

}  // namespace velunda
