// StitchGroup: a run of stitches of one colour that the machine sews
// without jumps inside, with what the plan assembly needs to know about its
// ends (lock stitches, trim, stop, the jump threshold).
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "stitch_plan/lock_stitch.hpp"
#include "stitch_plan/stitch.hpp"
#include "threads/thread_color.hpp"

namespace velunda {

struct StitchGroup {
  std::optional<ThreadColor> color{};
  std::vector<Stitch> stitches{};
  // User units. Travel to the next group that is longer gets lock stitches;
  // absent (or 0) means the plan's collapse length decides.
  std::optional<double> min_jump_stitch_length{};
  bool trim_after = false;
  bool stop_after = false;
  // The lock definitions for the start and the end.
  std::pair<std::optional<LockStitch>, std::optional<LockStitch>> lock_stitches{};
  // Always tie off after this group when the next group has the same colour.
  bool force_lock_stitches = false;

  // Appends the stitch as it is.
  void add_stitch(const Stitch& stitch) { stitches.push_back(stitch); }
  void add_stitch(Stitch&& stitch) { stitches.push_back(std::move(stitch)); }
  // Appends a new stitch at the point, carrying `tags`.
  void add_stitch(const Point& point, const StitchTags& tags = {});
  void add_stitches(const std::vector<Stitch>& more);
  void add_stitches(const std::vector<Point>& points, const StitchTags& tags = {});

  // Tags every stitch of the group.
  void add_tag(std::string_view tag);
  void add_tags(const StitchTags& tags);
  // Sets every stitch's own minimum stitch length (user units).
  void set_minimum_stitch_length(std::optional<double> value);

  // Same colour, stitches in reverse order, every other field at its default.
  StitchGroup reverse() const;
  // This group's colour, lock stitches and force flag with the stitches of
  // both groups.
  StitchGroup operator+(const StitchGroup& other) const;

  std::size_t size() const { return stitches.size(); }
  bool empty() const { return stitches.empty(); }

  // The lock stitches for tying on ("start") or off ("end"): absent when
  // ties are disabled or no lock is defined for that position; an empty list
  // for a group of fewer than 2 stitches.
  std::optional<std::vector<Stitch>> get_lock_stitches(LockPosition position,
                                                       bool disable_ties = false) const;
};

}  // namespace velunda
