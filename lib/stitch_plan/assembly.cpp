// Assembly of the stitch plan from the stitch groups of a design: colour
// blocks, jumps, tie-ins and tie-offs, trims and stops, and short-stitch
// removal. One pass over the groups; no work or allocation per stitch
// beyond copying it.
#include <algorithm>
#include <optional>

#include "exceptions.hpp"
#include "i18n.hpp"
#include "utils/units.hpp"
#include "stitch_plan/stitch_length.hpp"
#include "stitch_plan/stitch_plan.hpp"

namespace velunda {


namespace {

// Appends to the plan's current block with short-stitch removal applied on
// the fly. Removal compares each stitch only with the last one kept, and
// assembly only ever appends, so filtering while appending gives exactly
// what filtering every finished block would, without a second pass and
// without storing the stitches that go. Commands and travel distances use
// the last stitch appended, kept or not, as they would before filtering.
class BlockWriter {
 public:
  BlockWriter(StitchPlan& plan, double min_stitch_len)
      : plan_(plan), min_stitch_len_(min_stitch_len), lock_bit_(StitchTags{LOCK_STITCH_TAG}.bits()) {}

  ColorBlock& block() { return plan_.color_blocks.back(); }
  void start_block(const std::optional<ThreadColor>& color) {
    plan_.new_color_block(color);
    appended_any_ = false;
  }
  bool empty() const { return !appended_any_; }
  // The last stitch appended to the current block; only when not empty().
  const Point& last() const { return last_; }

  void append(const Stitch& stitch) {
    last_ = stitch.position();
    appended_any_ = true;
    std::vector<Stitch>& stitches = block().stitches;
    if (!stitches.empty() && !keeps(stitches.back(), stitch)) return;
    stitches.push_back(stitch);
  }

  void append(const std::vector<Stitch>& more) {
    reserve(more.size());
    for (const Stitch& s : more) append(s);
  }

  void append(const std::optional<std::vector<Stitch>>& more) {
    if (more) append(*more);
  }

  // A trim, stop or colour change at the last stitch's position.
  void append_command(StitchOptions flags) {
    if (!appended_any_)
      throw std::logic_error("internal error: can't add a command to an empty stitch block");
    append(Stitch(last_, std::move(flags)));
  }

 private:
  bool keeps(const Stitch& last_kept, const Stitch& s) const {
    // The jump after a trim, stop or colour change is where sewing starts
    // again; it is kept even in the same hole, and with it the stitch there.
    if (last_kept.jump || (s.jump && last_kept.is_terminator()) || s.is_terminator() ||
        (s.tags.bits() & lock_bit_) != 0)
      return true;
    double minimum =
        (s.min_stitch_length && *s.min_stitch_length != 0.0) ? *s.min_stitch_length : min_stitch_len_;
    return keeps_stitch_length(last_kept.distance(s), minimum);
  }

  // Room for `more` stitches, growing geometrically so that a block built
  // from many groups is not copied once per group.
  void reserve(std::size_t more) {
    std::vector<Stitch>& stitches = block().stitches;
    std::size_t needed = stitches.size() + more;
    if (needed > stitches.capacity()) stitches.reserve(std::max(needed, 2 * stitches.capacity()));
  }

  StitchPlan& plan_;
  double min_stitch_len_;
  std::uint64_t lock_bit_;
  Point last_;
  bool appended_any_ = false;
};

// The travel from the last stitch to the group is long enough that the
// thread is tied off and the machine jumps.
bool ties_off_before(const Point& last, const StitchGroup& previous, const StitchGroup& group,
                     double collapse_len) {
  if (previous.force_lock_stitches) return true;
  double distance = last.distance(group.stitches.front());
  if (previous.min_jump_stitch_length && *previous.min_jump_stitch_length != 0.0) {
    return distance > *previous.min_jump_stitch_length;
  }
  return distance > collapse_len;
}

}  // namespace

StitchPlan stitch_groups_to_stitch_plan(const std::vector<StitchGroup>& stitch_groups,
                                        std::optional<double> collapse_len_mm, double min_stitch_len_mm,
                                        bool disable_ties) {
  if (stitch_groups.empty()) {
    throw UsageError(
        _("There is no selected stitchable element. Please run Extensions > Velunda > Troubleshoot > "
          "Troubleshoot objects in case you have expected a stitchout."));
  }

  const double collapse_len = collapse_len_mm.value_or(3.0) * PIXELS_PER_MM;
  StitchPlan plan;
  BlockWriter writer(plan, min_stitch_len_mm * PIXELS_PER_MM);
  writer.start_block(stitch_groups.front().color);
  bool need_tie_in = true;
  const StitchGroup* previous = nullptr;

  for (const StitchGroup& group : stitch_groups) {
    check_stop_flag();
    if (group.stitches.empty()) continue;

    if (!same_color(group.color, writer.block().color)) {
      if (writer.empty()) {
        // Nothing sewn in this block yet (the groups before had no
        // stitches): it simply takes the group's colour.
        writer.block().color = group.color;
      } else {
        if (!need_tie_in) {
          writer.append(previous->get_lock_stitches(LockPosition::end, disable_ties));
          need_tie_in = true;
        }
        writer.append_command({.color_change = true});
        writer.start_block(group.color);
      }
    } else if (!writer.empty() && !need_tie_in &&
               ties_off_before(writer.last(), *previous, group, collapse_len)) {
      writer.append(previous->get_lock_stitches(LockPosition::end, disable_ties));
      need_tie_in = true;
    }

    if (need_tie_in) {
      auto locks = group.get_lock_stitches(LockPosition::start, disable_ties);
      if (locks && !locks->empty()) {
        writer.append(Stitch(locks->front(), {.jump = true}));
        writer.append(*locks);
      } else {
        writer.append(Stitch(group.stitches.front(), {.jump = true}));
      }
      need_tie_in = false;
    }

    writer.append(group.stitches);

    if (group.trim_after || group.stop_after) {
      writer.append(group.get_lock_stitches(LockPosition::end, disable_ties));
      need_tie_in = true;
      if (group.trim_after) writer.append_command({.trim = true});
      if (group.stop_after) writer.append_command({.stop = true});
    }
    previous = &group;
  }

  if (!need_tie_in && previous != nullptr) {
    writer.append(previous->get_lock_stitches(LockPosition::end, disable_ties));
  }
  if (plan.color_blocks.back().empty()) plan.color_blocks.pop_back();
  return plan;
}

}  // namespace velunda
