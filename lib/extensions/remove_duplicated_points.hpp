// remove_duplicated_points: thins out path points that lie on or next to a
// point kept just before, writing each outline back as straight segments.
#pragma once

#include <vector>

#include "extensions/base.hpp"
#include "utils/point.hpp"

namespace velunda {

class RemoveDuplicatedPoints : public VelundaExtension {
  VELUNDA_COMMAND(RemoveDuplicatedPoints)
 public:
  RemoveDuplicatedPoints();
  void effect() override;

  // The points of `points` that are further than `distance` from each of
  // the last `num_points` points kept before them (the first always stays).
  static std::vector<Point> thin_points(const std::vector<Point>& points, long long num_points, double distance);
};

}  // namespace velunda
