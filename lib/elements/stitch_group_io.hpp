// The form in which stitch groups are kept in the stitch cache: a checksum,
// then CBOR of a compact JSON layout (colour, flags, stitches as flat number
// arrays, tags by text, lock stitch definitions by id and scale).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stitch_plan/stitch_group.hpp"

namespace velunda {

std::string stitch_groups_to_bytes(const std::vector<StitchGroup>& groups);
// Absent when the bytes are not a stored list of groups (a damaged or
// foreign entry, or one whose checksum does not match, is a miss, never a
// failure: the element is stitched again).
std::optional<std::vector<StitchGroup>> stitch_groups_from_bytes(std::string_view bytes);

}  // namespace velunda
