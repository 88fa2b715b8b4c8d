/*
 * Splits a polyline into per-needle pieces by the direction of each segment. segment_direction
 * folds a segment's angle into whole degrees from 0 to 180, direction_in_range tests that value
 * against a needle's range, and cutwork_pieces keeps one open piece per needle, closing it when
 * the line leaves the range or ends.
 */
#include "stitches/cutwork.hpp"

#include <cmath>
#include <numbers>

namespace velunda {

int segment_direction(const Point& start, const Point& end) {
  // Measured from the end towards the start; modulo 180 this is the same
  // direction either way.
  double degrees = std::atan2(start.y - end.y, start.x - end.x) * 180.0 / std::numbers::pi;
  degrees = std::fmod(degrees, 360.0);
  if (degrees < 0) degrees += 360.0;
  int direction = static_cast<int>(std::nearbyint(degrees));
  // Folds the upper half turn: a segment from (0,0) to (0,1) gives atan2(−1, 0) = −90, which
  // becomes 270 and then 90.
  if (direction > 180) direction -= 180;
  return direction;
}

bool direction_in_range(int direction, int start, int end) {
  const int stop = end + 1;
  // Example: start 170 and end 10 hold the directions 170..180 and 0..10.
  if (start > stop) return (start <= direction && direction <= 180) || (0 <= direction && direction <= end);
  return start <= direction && direction <= end;
}

std::vector<CutworkPiece> cutwork_pieces(const std::vector<Point>& line, const std::vector<CutworkNeedle>& needles) {
  std::vector<CutworkPiece> pieces;
  std::vector<std::vector<Point>> open(needles.size());
  auto emit = [&](std::size_t n) {
    if (open[n].size() >= 2) pieces.push_back({needles[n].number, std::move(open[n])});
    open[n].clear();
  };
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Point& p = line[i];
    const Point& q = line[i + 1];
    const bool last = i + 2 == line.size();
    const int direction = segment_direction(p, q);
    for (std::size_t n = 0; n < needles.size(); ++n) {
      const CutworkNeedle& needle = needles[n];
      if (needle.enabled() && direction_in_range(direction, needle.start, needle.end)) {
        // Only a segment's start is added here; its end arrives as the next segment's start or, on
        // the last segment, as q.
        open[n].push_back(p);
        if (last) {
          open[n].push_back(q);
          emit(n);
        }
      } else if (!open[n].empty()) {
        open[n].push_back(p);
        emit(n);
      }
    }
  }
  return pieces;
}

}  // namespace velunda
