// Lock stitches: the tie-in at the start of a run and the tie-off at its
// end. One small interface, one file per kind (relative, absolute, SVG
// path, custom), and the table of built-in shapes in lock_stitch.cpp.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stitch_plan/stitch.hpp"

namespace velunda {

enum class LockPosition { start, end };

// "start" or "end"; anything else throws std::invalid_argument.
LockPosition lock_position_from_text(std::string_view text);
std::string_view to_text(LockPosition position);

struct LockStitchScale {
  double percent = 1.0;   // the scale percentage divided by 100
  double absolute = 0.0;  // user units
};

// A lock shape. `stitches` turns the stitches of a group into the lock
// stitches for the given position; for "end" the group is read backwards,
// so "the first stitch" is the group's last one. Every returned stitch
// carries LOCK_STITCH_TAG.
class LockStitchDefinition {
 public:
  LockStitchDefinition(std::string id, const char* label, std::string path)
      : id_(std::move(id)), label_(label), path_(std::move(path)) {}
  virtual ~LockStitchDefinition() = default;

  const std::string& id() const { return id_; }
  // The untranslated label; name() translates it.
  const char* label() const { return label_; }
  std::string name() const;
  const std::string& path() const { return path_; }

  virtual std::vector<Stitch> stitches(std::span<const Stitch> group, LockPosition position,
                                       const LockStitchScale& scale) const = 0;

 private:
  std::string id_;
  const char* label_;
  std::string path_;
};

// Numbers along the group's direction, as fractions of a measured stitch
// length (about the first stitch longer than 0.5 mm, capped at 1.5 mm).
class RelativeLock : public LockStitchDefinition {
 public:
  using LockStitchDefinition::LockStitchDefinition;
  std::vector<Stitch> stitches(std::span<const Stitch> group, LockPosition position,
                               const LockStitchScale& scale) const override;
};

// Steps along the group's path in units of the absolute scale.
class AbsoluteLock : public LockStitchDefinition {
 public:
  using LockStitchDefinition::LockStitchDefinition;
  std::vector<Stitch> stitches(std::span<const Stitch> group, LockPosition position,
                               const LockStitchScale& scale) const override;
};

// SVG path data in millimetres. Its last segment is the reference that is
// laid onto the group's first stitch; the nodes before it are the lock
// stitches.
class SVGLock : public LockStitchDefinition {
 public:
  using LockStitchDefinition::LockStitchDefinition;
  std::vector<Stitch> stitches(std::span<const Stitch> group, LockPosition position,
                               const LockStitchScale& scale) const override;
};

// The user's text: empty means the half stitch; digits, blanks, dots,
// commas and minus signs only mean an absolute lock of the blank-separated
// numbers (the half stitch if none reads as a number); anything else is an
// SVG path, or the half stitch if it has fewer than 3 nodes.
class CustomLock : public LockStitchDefinition {
 public:
  explicit CustomLock(std::string path);
  std::vector<Stitch> stitches(std::span<const Stitch> group, LockPosition position,
                               const LockStitchScale& scale) const override;

 private:
  std::shared_ptr<const LockStitchDefinition> resolved_;
};

// The built-in definitions offered for a position, in the order in which
// the parameter editor lists them.
const std::vector<std::shared_ptr<const LockStitchDefinition>>& lock_defaults(LockPosition position);

// The definition with that id among the choices of the position; an unknown
// id gives the definition `fallback_id`.
std::shared_ptr<const LockStitchDefinition> get_lock_stitch_definition_by_id(
    LockPosition position, std::string_view lock_type, std::string_view fallback_id = "half_stitch");

// A definition with its scale, as an element hands it to its stitch groups.
class LockStitch {
 public:
  // `scale_percent` as the user gives it (100 = natural size);
  // `scale_absolute` in user units.
  LockStitch(LockPosition position, std::string_view lock_type, double scale_percent, double scale_absolute);

  // Replaces the definition by a custom lock with this text.
  void set_path(std::string path);

  std::vector<Stitch> stitches(std::span<const Stitch> group, LockPosition position) const {
    return definition_->stitches(group, position, scale_);
  }

  const LockStitchDefinition& definition() const { return *definition_; }
  const LockStitchScale& scale() const { return scale_; }

 private:
  std::shared_ptr<const LockStitchDefinition> definition_;
  LockStitchScale scale_;
};

// Reads the group forwards for "start" and backwards for "end".
class OrientedStitches {
 public:
  OrientedStitches(std::span<const Stitch> group, LockPosition position)
      : group_(group), reversed_(position == LockPosition::end) {}
  std::size_t size() const { return group_.size(); }
  Point operator[](std::size_t i) const {
    const Stitch& s = reversed_ ? group_[group_.size() - 1 - i] : group_[i];
    return {s.x, s.y};
  }

 private:
  std::span<const Stitch> group_;
  bool reversed_;
};

// A lock stitch at `p`.
Stitch make_lock_stitch(const Point& p);

// The blank-separated pieces of the text that read as finite numbers.
std::vector<double> lock_path_numbers(std::string_view text);

}  // namespace velunda
