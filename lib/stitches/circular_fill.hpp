// Circular fill: concentric circles around a target point joined into a
// double spiral (in on every other circle, back out on the others) and sewn
// as running stitch. Where the spiral leaves and re-enters the polygon, the
// pieces inside are routed as the segments of the auto-fill graph.
//
// Also here: sewing a routed path whose segments carry their own stitch
// points (shared with the guided and linear gradient fills), and bean
// stitch with repeats of a finished stitch list (shared with meander).
//
// Lengths are user units, angles radians.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geos/geometry.hpp"
#include "stitch_plan/stitch.hpp"
#include "stitches/auto_fill.hpp"
#include "utils/point.hpp"

namespace velunda {

struct CircularFillParams {
  double angle = 0.0;  // of the travel grid
  double row_spacing = 0.25 * PIXELS_PER_MM;
  std::optional<double> end_row_spacing;
  double running_stitch_length = 2.5 * PIXELS_PER_MM;
  double running_stitch_tolerance = 0.2 * PIXELS_PER_MM;
  std::vector<long long> bean_stitch_repeats{0};
  long long repeats = 1;
  bool skip_last = false;
  std::optional<Point> starting_point;
  std::optional<Point> ending_point;
  bool underpath = true;
  Point target;
  bool random = false;
  double jitter = 0.0;
  std::string seed;
};

std::vector<Stitch> circular_fill(const geos::GeometryView& polygon, const CircularFillParams& params);

// A routed path sewn segment by segment along the stitched geometry that the
// fill stitch graph holds for it (reversed when walked backwards; without
// its last point with skip_last), with travel between segments. A first
// step that is not a segment begins with its start node, tagged travel when
// `tag_start` is set.
std::vector<Stitch> path_to_stitches(const FillPolygon& polygon, const std::vector<PathEdge>& path,
                                     FillGraph& travel_graph, const FillGraph& fill_graph,
                                     double running_stitch_length, double running_stitch_tolerance, bool skip_last,
                                     bool underpath, bool tag_start = true);

// Bean stitch with the repeats list (travel stitches keep their single
// pass), then the whole list sewn `repeats` times, every other pass
// backwards.
std::vector<Stitch> apply_bean_stitch_and_repeats(std::vector<Stitch> stitches,
                                                  const std::vector<long long>& bean_stitch_repeats,
                                                  long long repeats);

}  // namespace velunda
