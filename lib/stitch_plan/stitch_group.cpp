// StitchGroup operations.
#include "stitch_plan/stitch_group.hpp"

#include <algorithm>

namespace velunda {

// The new stitch has no colour and no flags, only the given tags.
void StitchGroup::add_stitch(const Point& point, const StitchTags& tags) {
  StitchOptions options;
  options.tags = tags;
  stitches.emplace_back(point, std::move(options));
}

void StitchGroup::add_stitches(const std::vector<Stitch>& more) {
  stitches.insert(stitches.end(), more.begin(), more.end());
}

// Reserving first lets the loop append without reallocating.
void StitchGroup::add_stitches(const std::vector<Point>& points, const StitchTags& tags) {
  stitches.reserve(stitches.size() + points.size());
  for (const Point& p : points) add_stitch(p, tags);
}

// The tag is registered once, and then the same bits are OR-ed into every stitch.
void StitchGroup::add_tag(std::string_view tag) {
  add_tags(StitchTags{tag});
}

void StitchGroup::add_tags(const StitchTags& tags) {
  for (Stitch& s : stitches) s.add_tags(tags);
}

void StitchGroup::set_minimum_stitch_length(std::optional<double> value) {
  for (Stitch& s : stitches) s.min_stitch_length = value;
}

// Each stitch keeps its own flags and tags; only their order changes.
StitchGroup StitchGroup::reverse() const {
  StitchGroup reversed;
  reversed.color = color;
  reversed.stitches.assign(stitches.rbegin(), stitches.rend());
  return reversed;
}

// Everything of `other` except its stitches is dropped. trim_after, stop_after and
// min_jump_stitch_length come out at their defaults, even when either group set them.
StitchGroup StitchGroup::operator+(const StitchGroup& other) const {
  StitchGroup sum;
  sum.color = color;
  sum.lock_stitches = lock_stitches;
  sum.force_lock_stitches = force_lock_stitches;
  sum.stitches.reserve(stitches.size() + other.stitches.size());
  sum.stitches.insert(sum.stitches.end(), stitches.begin(), stitches.end());
  sum.stitches.insert(sum.stitches.end(), other.stitches.begin(), other.stitches.end());
  return sum;
}

// The size check comes first, so a group of 0 or 1 stitches gives an empty list even when ties are
// disabled, not an absent one.
std::optional<std::vector<Stitch>> StitchGroup::get_lock_stitches(LockPosition position,
                                                                  bool disable_ties) const {
  if (stitches.size() < 2) return std::vector<Stitch>{};
  const std::optional<LockStitch>& lock =
      position == LockPosition::start ? lock_stitches.first : lock_stitches.second;
  if (disable_ties || !lock) return std::nullopt;
  return lock->stitches(stitches, position);
}

}  // namespace velunda
