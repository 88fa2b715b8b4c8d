// Turning a line of a given width into satin column lines: two rails offset
// half the width to either side, and a few rungs across the line in its
// straightest stretches. A line that cannot be offset into two clean rails
// (it meets itself, or its offsets fall apart) is halved, again and again,
// and each half converted on its own; the caller joins the pieces.
#pragma once

#include <vector>

#include "geos/geometry.hpp"
#include "utils/point.hpp"

namespace velunda {

// The rails (exactly two) and rungs of one satin column.
struct SatinLines {
  std::vector<std::vector<Point>> rails;
  std::vector<std::vector<Point>> rungs;
};

// Halving stops at this depth; a piece that still meets itself is dropped.
inline constexpr int STROKE_TO_SATIN_MAX_DEPTH = 20;
// Rungs closer than this (in user units, 2 mm) to the previous one are skipped.
inline constexpr double STROKE_TO_SATIN_RUNG_SPACING = 2.0 * 3.7795275590551185;

// A closed line (first point equals last) starts again in the middle of its
// first segment; every coordinate is rounded to 4 decimals and repeated
// points are dropped.
std::vector<Point> prepare_stroke_line(const std::vector<Point>& line);

// The satins for one prepared line of the given width, in order along the
// line. GeosError when GEOS rejects an offset; InvalidInput for a width
// that is not positive and finite.
std::vector<SatinLines> line_to_satins(const std::vector<Point>& line, double width,
                                       const geos::BufferParams& join, int depth = 0);

// Rungs across the line at the minima of its smoothed corner scores, each
// meeting both rails exactly once.
std::vector<std::vector<Point>> generate_stroke_rungs(const std::vector<Point>& line, double width,
                                                      const std::vector<Point>& rail1,
                                                      const std::vector<Point>& rail2);

// The satin path data: each line as "M" and "x,y " per point, then a blank.
std::string satin_lines_to_path_data(const SatinLines& satin);

}  // namespace velunda
