// The outline of the area that a line of stitches covers: the line is
// thickened slightly, its boundary pulled inwards, small rings dropped and
// the rest smoothed. Used to turn drawn stitches (an imported design) back
// into shapes.
//
// Lengths are user units, the threshold square user units.
#pragma once

#include <vector>

#include "utils/point.hpp"

namespace velunda {

struct PatternOutlineSettings {
  double buffer = 0.001;      // half the width the line is thickened to
  double inset = 0.001;       // how far the boundary is pulled inwards
  double threshold = 37.8;    // rings enclosing less area are dropped
  double smoothness = 1.13;   // smooth_path's smoothness
  // Smoothing leaves a point every fraction of a unit; the smoothed ring is
  // simplified to within this distance (0: kept as smoothed).
  double simplify = 0.0;
};

// The kept rings of one line of stitches (each closed: last point equals
// the first). A line of fewer than 2 finite points gives none.
std::vector<std::vector<Point>> stitch_line_outline(const std::vector<Point>& line,
                                                    const PatternOutlineSettings& settings);
// The same for several lines of stitches together (the subpaths of one
// drawn design, split at its jumps): the thickened lines are one area, so
// rows of a fill drawn as separate subpaths give the outline of the fill.
std::vector<std::vector<Point>> stitch_lines_outline(const std::vector<std::vector<Point>>& lines,
                                                     const PatternOutlineSettings& settings);

}  // namespace velunda
