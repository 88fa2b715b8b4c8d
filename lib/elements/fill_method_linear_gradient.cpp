// Fill method: linear gradient fill, one stitch group per stop colour.
// Without a gradient the fill colour fades out towards the far corner of
// the bounding box.
#include "elements/fill_method.hpp"
#include "elements/fill_stitch.hpp"
#include "elements/gradient.hpp"
#include "exceptions.hpp"
#include "graph/graph.hpp"
#include "stitches/linear_gradient_fill.hpp"

namespace velunda {

std::vector<StitchGroup> do_linear_gradient_fill(const FillStitch& element, const FillPiece& piece) {
  LinearGradientParams params;
  GradientSpec spec;
  // With a gradient, its stops, end points and angle drive the fill; the element's own angle is
  // not used.
  if (auto gradient = linear_gradient_of(element)) {
    spec = gradient->spec();
    params.angle = gradient->angle();
  } else {
    // No gradient: a two-stop fade across the piece's bounding box. For example, bounds
    // (0,0)-(10,5) run from (0,0) in the full fill colour to (10,5) at "none".
    const geos::Bounds b = piece.piece.bounds();
    spec.start = Point(b.minx, b.miny);
    spec.end = Point(b.maxx, b.maxy);
    spec.offsets = {0.0, 1.0};
    spec.colors = {element.color().to_hex_str(), "none"};
    params.angle = element.angle();
  }
  params.row_spacing = element.row_spacing();
  params.max_stitch_length = element.max_stitch_length();
  params.staggers = element.staggers();
  params.random = element.enable_random_stitch_length();
  params.jitter = element.random_stitch_length_jitter();
  params.seed = element.random_seed();
  params.running_stitch_length = element.running_stitch_length();
  params.running_stitch_tolerance = element.running_stitch_tolerance();
  params.skip_last = element.skip_last();
  params.starting_point = piece.start;
  params.ending_point = piece.end;
  // Only the element's underlay flag is handed on; the underlay layers themselves are sewn by
  // FillStitch::to_stitch_groups.
  params.underlay = element.fill_underlay();
  params.stop_at_ending_point = element.stop_at_ending_point();

  std::vector<GradientSection> sections;
  try {
    // Routing and argument failures stop the element, the routing failure with the repair hint.
    sections = linear_gradient_fill(piece.piece, spec, params);
  } catch (const graph::NotConnected&) {
    element.fatal(_("Fill: This shape cannot be stitched out. Please try to repair it with the \"Break Apart Fill "
                    "Objects\" extension."),
                  true);
  } catch (const std::invalid_argument& error) {
    element.fatal(error.what());
  }

  std::vector<StitchGroup> groups;
  // One group per section in that section's colour, with a trim after each when the element asks
  // for one; an empty section still gives a group.
  for (auto& section : sections) {
    groups.push_back(
        coloured_section_group(element, section.color, std::move(section.stitches), {"linear_gradient_fill", "auto_fill_top"}));
  }
  return groups;
}

}  // namespace velunda
