// Stitch: a needle position with the machine instructions it carries (jump,
// trim, stop, colour change) and tags that say where it came from.
//
// A design has millions of stitches, so a stitch must copy without touching
// the heap: its tags are bits of a process-wide table of tag texts, and its
// informational colour is shared.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "threads/thread_color.hpp"
#include "utils/point.hpp"

namespace velunda {

// A set of tag texts. Tags are opaque to the stitch plan; each distinct text
// takes one of 64 bits on first use, for the life of the process.
class StitchTags {
 public:
  static constexpr unsigned MAX_TAGS = 64;

  StitchTags() = default;
  StitchTags(std::initializer_list<std::string_view> tags);
  explicit StitchTags(const std::vector<std::string>& tags);

  // The bit of a tag text, registering it on first use. Thread-safe; lookups
  // of known tags take no lock. Throws std::length_error for a 65th text.
  static unsigned bit_of(std::string_view tag);
  // The bit of a registered tag text, without registering it.
  static std::optional<unsigned> find_bit(std::string_view tag);
  // The text of a registered bit.
  static std::string_view text_of(unsigned bit);

  void add(std::string_view tag) { bits_ |= std::uint64_t{1} << bit_of(tag); }
  void add(const StitchTags& other) { bits_ |= other.bits_; }
  bool has(std::string_view tag) const {
    auto bit = find_bit(tag);
    return bit && ((bits_ >> *bit) & 1u);
  }
  bool empty() const { return bits_ == 0; }
  std::uint64_t bits() const { return bits_; }
  // The texts, sorted, so that equal sets give equal lists.
  std::vector<std::string> sorted() const;

  bool operator==(const StitchTags&) const = default;

 private:
  std::uint64_t bits_ = 0;
};

// The options of a new stitch. Made from a base stitch, every flag and the
// colour replace the base's only when set (true, non-zero, present), and
// the tags are added to the base's.
struct StitchOptions {
  std::shared_ptr<const ThreadColor> color{};
  bool jump = false;
  bool stop = false;
  bool trim = false;
  bool color_change = false;
  std::optional<double> min_stitch_length{};
  StitchTags tags{};
};

struct Stitch : Point {
  // Informational only: the colour block decides the thread.
  std::shared_ptr<const ThreadColor> color;
  bool jump = false;
  bool stop = false;
  bool trim = false;
  bool color_change = false;
  // The element's own minimum stitch length in user units, overriding the
  // global one when short stitches are removed.
  std::optional<double> min_stitch_length;
  StitchTags tags;

  Stitch() = default;
  Stitch(double x, double y, StitchOptions options = {});
  explicit Stitch(const Point& position, StitchOptions options = {});
  Stitch(const Stitch& base, StitchOptions options);
  Stitch(const Stitch&) = default;
  Stitch(Stitch&&) noexcept = default;
  Stitch& operator=(const Stitch&) = default;
  Stitch& operator=(Stitch&&) noexcept = default;

  Point position() const { return {x, y}; }
  Stitch copy() const { return *this; }
  // A copy moved by `offset`.
  Stitch offset(const Point& offset) const;
  bool is_terminator() const { return trim || stop || color_change; }

  void add_tag(std::string_view tag) { tags.add(tag); }
  void add_tags(const StitchTags& more) { tags.add(more); }
  bool has_tag(std::string_view tag) const { return tags.has(tag); }

  // x, y, color, jump, trim, stop, color_change, min_stitch_length, tags
  // (sorted), in this order.
  nlohmann::ordered_json to_data() const;

  // All fields; colours by value.
  bool operator==(const Stitch& other) const;
};

// The tag that marks lock stitches; short-stitch removal keeps them.
inline constexpr std::string_view LOCK_STITCH_TAG = "lock_stitch";

}  // namespace velunda
