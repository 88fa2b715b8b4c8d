// Fill method: circular fill, concentric rings around the "target_point"
// command or the piece's centroid.
#include "elements/fill_method.hpp"
#include "elements/fill_stitch.hpp"
#include "exceptions.hpp"
#include "stitches/circular_fill.hpp"
#include "utils/geometry.hpp"

namespace velunda {

std::vector<StitchGroup> do_circular_fill(const FillStitch& element, const FillPiece& piece) {
  CircularFillParams params;
  // A target_point command fixes the centre of the rings; without one, each piece is centred on
  // its own centroid, so separate pieces get separate ring sets.
  if (const Command* command = element.get_command("target_point")) {
    params.target = command->target_point;
  } else {
    params.target = from_geos_point(piece.piece.centroid());
  }
  params.angle = element.angle();
  params.row_spacing = element.row_spacing();
  params.end_row_spacing = element.end_row_spacing();
  params.running_stitch_length = element.running_stitch_length();
  params.running_stitch_tolerance = element.running_stitch_tolerance();
  params.bean_stitch_repeats = element.bean_stitch_repeats();
  params.repeats = element.repeats();
  params.skip_last = element.skip_last();
  params.starting_point = piece.start;
  params.ending_point = piece.end;
  params.underpath = element.underpath();
  params.random = element.enable_random_stitch_length();
  params.jitter = element.random_stitch_length_jitter();
  params.seed = element.random_seed();

  StitchGroup group;
  try {
    // circular_fill's invalid_argument becomes an element message; fatal() does not return, so no
    // empty group is returned after it.
    group.stitches = circular_fill(piece.piece, params);
  } catch (const std::invalid_argument& error) {
    element.fatal(error.what());
  }
  // An empty result gives no group; otherwise the single group gets the element's colour, lock
  // stitches and both tags.
  return top_stitch_group(element, std::move(group), {"circular_fill", "auto_fill_top"});
}

}  // namespace velunda
