// Pattern markers applied to the stitches of the other elements of their
// group: fill patterns open holes, stroke patterns add needle points where
// they cross stitches.
#pragma once

#include <string>
#include <vector>

#include "host/element.hpp"
#include "stitch_plan/stitch_group.hpp"

namespace velunda {

void apply_patterns(std::vector<StitchGroup>& stitch_groups, host::Element node);

// The WKT texts of the pattern fills, then of the pattern strokes.
std::vector<std::string> get_patterns_cache_key_data(host::Element node);

}  // namespace velunda
