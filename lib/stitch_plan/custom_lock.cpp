// The user's own lock: the text decides whether it is a list of steps or a
// drawn shape, and anything unusable falls back to the half stitch.
#include <algorithm>

#include "host/path.hpp"
#include "i18n.hpp"
#include "stitch_plan/lock_stitch.hpp"

namespace velunda {

namespace {

bool is_number_list(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '.' ||
           c == ',' || c == '-';
  });
}

// nullptr stands for the half stitch, looked up when sewing: the built-in
// table itself holds a CustomLock, so it cannot be consulted here.
std::shared_ptr<const LockStitchDefinition> resolve(const std::string& text) {
  const std::shared_ptr<const LockStitchDefinition> half_stitch;
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return half_stitch;
  if (is_number_list(text)) {
    if (lock_path_numbers(text).empty()) return half_stitch;
    return std::make_shared<AbsoluteLock>("custom", N_("Custom"), text);
  }
  if (host::Path::parse_lenient(text).end_points().size() < 3) return half_stitch;
  return std::make_shared<SVGLock>("custom", N_("Custom"), text);
}

}  // namespace

CustomLock::CustomLock(std::string path)
    : LockStitchDefinition("custom", N_("Custom"), path), resolved_(resolve(path)) {}

std::vector<Stitch> CustomLock::stitches(std::span<const Stitch> group, LockPosition position,
                                         const LockStitchScale& scale) const {
  if (resolved_) return resolved_->stitches(group, position, scale);
  return get_lock_stitch_definition_by_id(position, "half_stitch")->stitches(group, position, scale);
}

}  // namespace velunda
