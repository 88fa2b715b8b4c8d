// The tag table and the Stitch constructors.
#include "stitch_plan/stitch.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>

namespace velunda {

namespace {

// Slots are written once, under the mutex, before the count that publishes
// them is raised; readers scan the published slots without a lock.
struct TagTable {
  // The slot index is the tag's bit. A slot is written once, before it is published, and never
  // changes after.
  std::array<std::string, StitchTags::MAX_TAGS> texts;
  // The release store in bit_of pairs with the acquire loads in readers, so a reader that sees n
  // also sees texts[0..n).
  std::atomic<unsigned> count{0};
  std::mutex mutex;

  // A lock-free linear scan over at most 64 published slots; the returned index is the bit.
  std::optional<unsigned> find(std::string_view tag) const {
    unsigned n = count.load(std::memory_order_acquire);
    for (unsigned i = 0; i < n; ++i) {
      if (texts[i] == tag) return i;
    }
    return std::nullopt;
  }
};

// One table for the whole process. Tags are never removed, so a bit keeps its text.
TagTable& tag_table() {
  static TagTable table;
  return table;
}

}  // namespace

StitchTags::StitchTags(std::initializer_list<std::string_view> tags) {
  for (std::string_view t : tags) add(t);
}

StitchTags::StitchTags(const std::vector<std::string>& tags) {
  for (const std::string& t : tags) add(t);
}

std::optional<unsigned> StitchTags::find_bit(std::string_view tag) {
  return tag_table().find(tag);
}

// The first find avoids the mutex for known tags. The second find is needed because another thread
// may register the same text between the two. The relaxed load is enough since every writer holds
// the mutex. The first distinct text gets bit 0, and a 65th throws, leaving the table unchanged.
unsigned StitchTags::bit_of(std::string_view tag) {
  TagTable& table = tag_table();
  if (auto bit = table.find(tag)) return *bit;
  std::lock_guard lock(table.mutex);
  if (auto bit = table.find(tag)) return *bit;  // registered meanwhile
  unsigned n = table.count.load(std::memory_order_relaxed);
  if (n == MAX_TAGS) {
    throw std::length_error("too many distinct stitch tags (at most 64); cannot add \"" + std::string(tag) +
                            "\"");
  }
  table.texts[n] = std::string(tag);
  table.count.store(n + 1, std::memory_order_release);
  return n;
}

// Any bit not yet published throws std::out_of_range.
std::string_view StitchTags::text_of(unsigned bit) {
  TagTable& table = tag_table();
  if (bit >= table.count.load(std::memory_order_acquire))
    throw std::out_of_range("unregistered stitch tag bit");
  return table.texts[bit];
}

// Sorting by text makes the list independent of registration order, so the same set gives the same
// list in any run.
std::vector<std::string> StitchTags::sorted() const {
  std::vector<std::string> out;
  for (unsigned bit = 0; bit < MAX_TAGS; ++bit) {
    if ((bits_ >> bit) & 1u) out.emplace_back(text_of(bit));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The colour pointer is moved in, and copies of the stitch share that one colour object.
Stitch::Stitch(double x_, double y_, StitchOptions options)
    : Point(x_, y_),
      color(std::move(options.color)),
      jump(options.jump),
      stop(options.stop),
      trim(options.trim),
      color_change(options.color_change),
      min_stitch_length(options.min_stitch_length),
      tags(options.tags) {}

Stitch::Stitch(const Point& position, StitchOptions options)
    : Stitch(position.x, position.y, std::move(options)) {}

// Flags are OR-ed, so options can set a flag but never clear it: a base with jump true stays a
// jump. A min_stitch_length of 0 in options keeps the base's value.
Stitch::Stitch(const Stitch& base, StitchOptions options) : Stitch(base) {
  if (options.color) color = std::move(options.color);
  jump = jump || options.jump;
  stop = stop || options.stop;
  trim = trim || options.trim;
  color_change = color_change || options.color_change;
  if (options.min_stitch_length && *options.min_stitch_length != 0.0)
    min_stitch_length = options.min_stitch_length;
  tags.add(options.tags);
}

// Flags, colour and tags are carried over unchanged.
Stitch Stitch::offset(const Point& by) const {
  Stitch moved = *this;
  moved.x += by.x;
  moved.y += by.y;
  return moved;
}

// A missing colour and an absent minimum length both serialise as JSON null.
nlohmann::ordered_json Stitch::to_data() const {
  nlohmann::ordered_json j;
  j["x"] = x;
  j["y"] = y;
  j["color"] = color ? color->to_data() : nlohmann::ordered_json(nullptr);
  j["jump"] = jump;
  j["trim"] = trim;
  j["stop"] = stop;
  j["color_change"] = color_change;
  j["min_stitch_length"] = min_stitch_length ? nlohmann::ordered_json(*min_stitch_length) : nullptr;
  j["tags"] = tags.sorted();
  return j;
}

// Colours compare by value, so separate pointers to equal colours match. Coordinates compare
// exactly, with no tolerance.
bool Stitch::operator==(const Stitch& other) const {
  bool same_colour = (!color && !other.color) || (color && other.color && *color == *other.color);
  return x == other.x && y == other.y && same_colour && jump == other.jump && stop == other.stop &&
         trim == other.trim && color_change == other.color_change &&
         min_stitch_length == other.min_stitch_length && tags == other.tags;
}

}  // namespace velunda
