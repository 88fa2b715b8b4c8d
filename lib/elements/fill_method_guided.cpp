// Fill method: guided fill, rows that follow the first "guide-line" marker
// stroke next to the element; without one the piece is sewn as auto fill.
#include "elements/fill_method.hpp"
#include "elements/fill_stitch.hpp"
#include "exceptions.hpp"
#include "graph/graph.hpp"
#include "marker.hpp"
#include "stitches/guided_fill.hpp"
#include "utils/geometry.hpp"

namespace velunda {

std::vector<StitchGroup> do_guided_fill(const FillStitch& element, const FillPiece& piece) {
  // The stroke members of the element's guide-line markers; only the first line of the first
  // marker is used as the guide.
  MarkerElements guides = get_marker_elements(element.node, "guide-line", false, true, false);
  std::vector<Point> guide;
  if (!guides.stroke.empty() && !guides.stroke.front().is_empty()) {
    geos::Geometry lines = ensure_multi_line_string(guides.stroke.front());
    if (!lines.is_empty()) guide = line_string_to_point_list(lines.member(0));
  }
  // Fewer than two guide points, whether there is no marker or its line is empty, sews the piece
  // as plain auto fill with auto fill's tags, so a missing guide never stops the element.
  if (guide.size() < 2) return do_auto_fill_method(element, piece);

  GuidedFillParams params;
  params.angle = element.angle();
  params.row_spacing = element.row_spacing();
  params.staggers = element.staggers();
  params.max_stitch_length = element.max_stitch_length();
  params.running_stitch_length = element.running_stitch_length();
  params.running_stitch_tolerance = element.running_stitch_tolerance();
  params.skip_last = element.skip_last();
  params.starting_point = piece.start;
  params.ending_point = piece.end;
  params.underpath = element.underpath();
  // The dropdown index: 0 is copy, 1 is parallel offset.
  params.strategy = static_cast<int>(element.guided_fill_strategy());
  params.random = element.enable_random_stitch_length();
  params.jitter = element.random_stitch_length_jitter();
  params.seed = element.random_seed();

  StitchGroup group;
  try {
    group.stitches = guided_fill(piece.piece, guide, params);
  } catch (const graph::NotConnected&) {
    element.fatal(_("Fill: This shape cannot be stitched out. Please try to repair it with the \"Break Apart Fill "
                    "Objects\" extension."),
                  true);
  } catch (const std::invalid_argument& error) {
    element.fatal(error.what());
  }
  // An empty result gives no group.
  return top_stitch_group(element, std::move(group), {"guided_fill", "auto_fill_top"});
}

}  // namespace velunda
