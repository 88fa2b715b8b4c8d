// ColorBlock operations. The loops here run over every stitch of a design,
// so they work in place and allocate per block.
#include "stitch_plan/color_block.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "stitch_plan/stitch_length.hpp"
#include "utils/units.hpp"

namespace velunda {


std::size_t ColorBlock::num_stops() const {
  return static_cast<std::size_t>(std::count_if(begin(), end(), [](const Stitch& s) { return s.stop; }));
}

std::size_t ColorBlock::num_trims() const {
  return static_cast<std::size_t>(std::count_if(begin(), end(), [](const Stitch& s) { return s.trim; }));
}

std::size_t ColorBlock::num_jumps() const {
  return static_cast<std::size_t>(std::count_if(begin(), end(), [](const Stitch& s) { return s.jump; }));
}

bool ColorBlock::stop_after() const {
  return !stitches.empty() && stitches.back().stop;
}

bool ColorBlock::trim_after() const {
  // Walks back past trailing stops and jumps. A block ending trim, stop gives true; one ending
  // trim, jump gives true; one ending trim, plain stitch gives false.
  for (auto it = stitches.rbegin(); it != stitches.rend(); ++it) {
    if (it->stop || it->jump) continue;
    return it->trim;
  }
  return false;
}

double ColorBlock::estimated_thread() const {
  double total = 0.0;
  // Each consecutive pair is added once, so a block of fewer than two stitches gives 0.
  for (std::size_t i = 1; i < stitches.size(); ++i) total += stitches[i - 1].distance(stitches[i]);
  return total;
}

StitchBounds ColorBlock::bounding_box() const {
  if (stitches.empty()) return {0.0, 0.0, 0.0, 0.0};
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Starting at +inf and -inf lets the first stitch set all four sides.
  StitchBounds box{inf, inf, -inf, -inf};
  for (const Stitch& s : stitches) {
    box[0] = std::min(box[0], s.x);
    box[1] = std::min(box[1], s.y);
    box[2] = std::max(box[2], s.x);
    box[3] = std::max(box[3], s.y);
  }
  return box;
}

void ColorBlock::add_stitch(const Stitch& stitch, StitchOptions options) {
  stitches.emplace_back(stitch, std::move(options));
}

void ColorBlock::add_stitch(const Point& point, StitchOptions options) {
  stitches.emplace_back(point, std::move(options));
}

void ColorBlock::add_stitch(StitchOptions options) {
  if (stitches.empty())
    throw std::logic_error("internal error: can't add a command to an empty stitch block");
  const Stitch& last = stitches.back();
  Point at(last.x, last.y);
  stitches.emplace_back(at, std::move(options));
}

void ColorBlock::add_stitches(const std::vector<Stitch>& more, const StitchOptions& options) {
  stitches.reserve(stitches.size() + more.size());
  for (const Stitch& s : more) add_stitch(s, options);
}

void ColorBlock::add_stitches(const std::vector<Point>& points, const StitchOptions& options) {
  stitches.reserve(stitches.size() + points.size());
  for (const Point& p : points) add_stitch(p, options);
}

void ColorBlock::filter_duplicate_stitches(std::optional<double> min_stitch_len_mm) {
  if (stitches.empty()) return;
  // With no value the floor is 0.1 mm, turned into user units so that it compares directly with
  // stitch distances.
  const double global_min = min_stitch_len_mm.value_or(0.1) * PIXELS_PER_MM;
  const std::uint64_t lock_bit = StitchTags{LOCK_STITCH_TAG}.bits();

  // Compacts in place: stitches[0 .. kept) are the stitches kept so far.
  std::size_t kept = 1;
  for (std::size_t i = 1; i < stitches.size(); ++i) {
    // Compares with the last kept stitch, not stitches[i - 1], so a run of tiny steps is thinned
    // until one lands far enough from the kept one.
    const Stitch& last = stitches[kept - 1];
    const Stitch& s = stitches[i];
    bool keep = last.jump || (s.jump && last.is_terminator()) || s.is_terminator() ||
                (s.tags.bits() & lock_bit) != 0;
    if (!keep) {
      double minimum =
          (s.min_stitch_length && *s.min_stitch_length != 0.0) ? *s.min_stitch_length : global_min;
      keep = keeps_stitch_length(last.distance(s), minimum);
    }
    if (keep) {
      // kept never exceeds i, so this move overwrites only slots already read; it is skipped until
      // the first stitch is dropped.
      if (kept != i) stitches[kept] = std::move(stitches[i]);
      ++kept;
    }
  }
  // Cuts off the moved-from tail left behind the kept stitches.
  stitches.erase(stitches.begin() + static_cast<std::ptrdiff_t>(kept), stitches.end());
}

ColorBlock ColorBlock::make_offsets(const std::vector<Point>& offsets) const {
  std::size_t body = stitches.size();
  while (body > 0 && stitches[body - 1].is_terminator()) --body;
  // An empty block, or one of only commands, is returned unchanged.
  if (body == 0) return *this;

  ColorBlock result(color);
  // Reserves one trim per copy plus the tail: 3 offsets, 10 body stitches and 2 commands reserve
  // 35, of which 34 are used, since the first copy gets no trim.
  result.stitches.reserve(offsets.size() * (body + 1) + (stitches.size() - body));
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    // The trim lands at the previous copy's last stitch, because this overload places a command at
    // the last position.
    if (k > 0) result.add_stitch(StitchOptions{.trim = true});
    for (std::size_t i = 0; i < body; ++i) result.stitches.push_back(stitches[i].offset(offsets[k]));
  }
  // The commands keep their original positions and are not offset.
  result.stitches.insert(result.stitches.end(), stitches.begin() + static_cast<std::ptrdiff_t>(body),
                         stitches.end());
  return result;
}

nlohmann::ordered_json ColorBlock::to_data() const {
  nlohmann::ordered_json j;
  // A block without a colour writes JSON null.
  j["color"] = color ? color->to_data() : nlohmann::ordered_json(nullptr);
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Stitch& s : stitches) list.push_back(s.to_data());
  j["stitches"] = std::move(list);
  return j;
}

}  // namespace velunda
