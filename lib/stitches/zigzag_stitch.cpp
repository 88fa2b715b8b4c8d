// The sideways offset of the zig-zag stroke. Stitches are moved in order, so
// stitch i+1 is still unmoved when stitch i takes its direction from it.
#include "stitches/zigzag_stitch.hpp"

namespace velunda {

std::vector<Point> zigzag_stitch(std::vector<Point> stitches, double stroke_width,
                                 std::pair<double, double> pull_compensation) {
  const double offset1 = stroke_width / 2.0 + pull_compensation.first;
  const double offset2 = stroke_width / 2.0 + pull_compensation.second;
  for (std::size_t i = 0; i + 1 < stitches.size(); ++i) {
    if (stitches[i + 1] == stitches[i]) continue;
    Point normal = (stitches[i + 1] - stitches[i]).unit().rotate_left();
    if (i % 2 == 1) {
      stitches[i] -= normal * offset1;
    } else {
      stitches[i] += normal * offset2;
    }
  }
  return stitches;
}

}  // namespace velunda
