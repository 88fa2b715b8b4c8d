// Fill method: contour fill, the outline's offsets joined inner to outer or
// as a single or double spiral.
#include <optional>
#include <vector>

#include "elements/fill_method.hpp"
#include "elements/fill_stitch.hpp"
#include "stitches/contour_fill.hpp"

namespace velunda {

std::vector<StitchGroup> do_contour_fill(const FillStitch& element, const FillPiece& piece) {
  const Point start = piece.start.value_or(Point(0, 0));
  ContourTree tree = offset_polygon(piece.piece, element.row_spacing(), static_cast<int>(element.join_style()) + 1,
                                    element.clockwise());
  ContourStitchParams params;
  params.stitch_length = element.max_stitch_length();
  params.tolerance = element.running_stitch_tolerance();
  params.starting_point = start;
  params.random = element.enable_random_stitch_length();
  params.jitter = element.random_stitch_length_jitter();
  params.seed = element.random_seed();

  std::optional<std::vector<Point>> stitches;
  const long long strategy = element.contour_strategy();
  if (strategy == static_cast<long long>(ContourStrategy::SingleSpiral) ||
      strategy == static_cast<long long>(ContourStrategy::DoubleSpiral)) {
    stitches = spiral_stitches(tree, piece.piece, element.row_spacing(),
                               strategy == static_cast<long long>(ContourStrategy::DoubleSpiral), params);
  }
  // Inner to outer sews every ring of any tree; a spiral that cannot cover
  // the shape (holes, parts, a single ring) falls back to it, and the
  // element's warnings say so.
  if (!stitches) {
    stitches = inner_to_outer(tree, piece.piece, element.row_spacing(), element.smoothness(),
                              element.avoid_self_crossing(), params);
  }
  StitchGroup group;
  group.add_stitches(*stitches);
  return top_stitch_group(element, std::move(group), {"auto_fill", "auto_fill_top"});
}

}  // namespace velunda
