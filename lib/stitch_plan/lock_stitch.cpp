// The table of built-in lock shapes and the LockStitch that elements hand
// to their stitch groups.
#include "stitch_plan/lock_stitch.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "i18n.hpp"

namespace velunda {

namespace {

using Definition = std::shared_ptr<const LockStitchDefinition>;

// Each definition is built once and shared by pointer, so the start list and the end list hand out
// the same object for an id. Only the order of the two lists differs.
struct BuiltIns {
  Definition half_stitch = std::make_shared<RelativeLock>("half_stitch", N_("Half Stitch"), "0 0.5 1 0.5 0");
  Definition arrow = std::make_shared<SVGLock>(
      "arrow", N_("Arrow"), "M 0.5,0.3 0.3,1.31 -0.11,0.68 H 0.9 L 0.5,1.31 0.4,0.31 V 0.31 1.3");
  Definition back_forth = std::make_shared<AbsoluteLock>("back_forth", N_("Back and forth"), "1 1 -1 -1");
  Definition bowtie =
      std::make_shared<SVGLock>("bowtie", N_("Bowtie"), "M 0,0 -0.39,0.97 0.3,0.03 0.14,1.02 0,0 V 0.15");
  Definition cross = std::make_shared<SVGLock>("cross", N_("Cross"),
                                               "M 0,0 -0.7,-0.7 0.7,0.7 0,0 -0.7,0.7 0.7,-0.7 0,0 -0,-0.7");
  Definition star = std::make_shared<SVGLock>(
      "star", N_("Star"),
      "M 0.67,-0.2 C 0.27,-0.06 -0.22,0.11 -0.67,0.27 L 0.57,0.33 -0.5,-0.27 0,0.67 V 0 -0.5");
  Definition simple =
      std::make_shared<SVGLock>("simple", N_("Simple"), "M -0.03,0 0.09,0.81 0,1.49 V 0 0.48");
  Definition triangle =
      std::make_shared<SVGLock>("triangle", N_("Triangle"), "M -0.26,0.33 H 0.55 L 0,0.84 V 0 L 0.34,0.82");
  Definition zigzag = std::make_shared<SVGLock>("zigzag", N_("Zig-zag"),
                                                "M -0.25,0.2 0.17,0.77 -0.22,1.45 0.21,2.05 -0.03,3 0,0");
  // The empty text makes resolve() return at its first check, so building this entry never
  // consults the table that is still being built. At sewing time it behaves as the half stitch.
  Definition custom = std::make_shared<CustomLock>("");

  // Start and end list the same shapes; cross and bowtie change places.
  std::vector<Definition> start{half_stitch, arrow,  back_forth, bowtie, cross,
                                star,        simple, triangle,   zigzag, custom};
  std::vector<Definition> end{half_stitch, arrow,  back_forth, cross,  bowtie,
                              star,        simple, triangle,   zigzag, custom};
};

// A function-local static, built on the first call and kept to program end; C++ makes its
// initialisation thread-safe.
const BuiltIns& built_ins() {
  static const BuiltIns table;
  return table;
}

}  // namespace

// The match is exact and case-sensitive, so "Start" or " start" throws, and the message quotes the
// rejected text.
LockPosition lock_position_from_text(std::string_view text) {
  if (text == "start") return LockPosition::start;
  if (text == "end") return LockPosition::end;
  throw std::invalid_argument("lock stitch position must be \"start\" or \"end\", not \"" +
                              std::string(text) + "\"");
}

// Any value other than start gives "end".
std::string_view to_text(LockPosition position) {
  return position == LockPosition::start ? "start" : "end";
}

// The label is translated at each call, so the name follows the language in effect at that moment.
std::string LockStitchDefinition::name() const {
  return _(label_);
}

// Returns references into the static table, valid for the life of the program.
const std::vector<Definition>& lock_defaults(LockPosition position) {
  return position == LockPosition::start ? built_ins().start : built_ins().end;
}

// Two linear scans, first for lock_type and then for fallback_id, then the half stitch whatever
// the position. Example: (end, "spiral", "arrow") gives arrow, and (end, "spiral", "nope") gives
// half_stitch. Asking for "custom" yields the empty CustomLock, which sews as the half stitch;
// user text needs set_path.
Definition get_lock_stitch_definition_by_id(LockPosition position, std::string_view lock_type,
                                            std::string_view fallback_id) {
  const auto& choices = lock_defaults(position);
  for (const Definition& d : choices) {
    if (d->id() == lock_type) return d;
  }
  for (const Definition& d : choices) {
    if (d->id() == fallback_id) return d;
  }
  // With the default fallback this line is not reached, because half_stitch is in both lists.
  return built_ins().half_stitch;
}

// An unknown lock_type falls back to the half stitch. The percentage is stored as a factor: 150
// becomes 1.5.
LockStitch::LockStitch(LockPosition position, std::string_view lock_type, double scale_percent,
                       double scale_absolute)
    : definition_(get_lock_stitch_definition_by_id(position, lock_type)),
      scale_{scale_percent / 100.0, scale_absolute} {}

// The text is resolved immediately into a fresh CustomLock, and the scale is kept. The previous
// definition is only released by this LockStitch, so other holders keep it.
void LockStitch::set_path(std::string path) {
  definition_ = std::make_shared<CustomLock>(std::move(path));
}

// The tag set is built once, which registers the lock tag's bit on the first call; later calls
// copy 64 bits with no lookup.
Stitch make_lock_stitch(const Point& p) {
  static const StitchTags lock_tag{LOCK_STITCH_TAG};
  StitchOptions options;
  options.tags = lock_tag;
  return Stitch(p, std::move(options));
}

// Only whitespace separates pieces, so "1,2" is one piece; from_chars stops at the comma and the
// piece is skipped. Example: "1 +0.5 x -2" gives {1, 0.5, -2}. "inf" and "nan" parse, but isfinite
// drops them.
std::vector<double> lock_path_numbers(std::string_view text) {
  std::vector<double> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::string_view piece = text.substr(start, i - start);
    // Empty only when trailing whitespace ran to the end of the text, so the loop then exits.
    if (piece.empty()) continue;
    // from_chars rejects a leading '+', so one is stripped; "++1" still fails.
    if (piece.front() == '+') piece.remove_prefix(1);
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec == std::errc() && ptr == piece.data() + piece.size() && std::isfinite(value))
      numbers.push_back(value);
  }
  return numbers;
}

}  // namespace velunda
