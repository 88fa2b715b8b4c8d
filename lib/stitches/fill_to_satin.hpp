// Turning a filled polygon into satin columns along rungs that the user drew
// across it: the outline is cut at the rungs into sections, sections facing
// each other across a pair of rungs become the rails of a segment, end
// sections around a tip are split into two rails, and segments that share a
// rung are joined into one satin column.
#pragma once

#include <vector>

#include "geos/geometry.hpp"
#include "stitches/stroke_to_satin.hpp"
#include "utils/point.hpp"

namespace velunda {

// Sections and rungs closer than this belong together.
inline constexpr double FILL_TO_SATIN_TOUCH = 0.01;

// The satins of one polygon. Of the strokes drawn across it, those crossing
// the outline exactly twice are rungs unless they cross another rung inside
// the polygon; strokes inside the polygon that do not meet the outline are
// bridges, which join rungs across junctions where no two sections face each
// other; a stroke meeting the outline once is a half rung when it reaches a
// bridge, and a bridge reaching no rung is a rung inside the shape. An end
// section (bordered by one rung) is left out with `skip_end_section` when
// there are several rungs.
std::vector<SatinLines> fill_polygon_to_satins(const geos::GeometryView& polygon,
                                               const std::vector<std::vector<Point>>& candidate_rungs,
                                               bool skip_end_section);

}  // namespace velunda
