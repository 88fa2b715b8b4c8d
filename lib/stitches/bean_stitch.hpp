// Bean stitch: every stitch is sewn back and forth a number of extra times,
// which makes a bold line out of a running stitch.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "utils/point.hpp"

namespace velunda {

namespace bean_stitch_detail {

template <class T>
bool has_any_tag(const T& stitch, const std::vector<std::string>& tags) {
  if constexpr (requires(const T& s, const std::string& t) { s.has_tag(t); }) {
    for (const std::string& tag : tags) {
      if (stitch.has_tag(tag)) return true;
    }
  }
  return false;
}

}  // namespace bean_stitch_detail

// After the first stitch, each stitch j (from 0) is followed by
// repeats[j mod k] pairs (previous stitch, this stitch): [1] triples every
// stitch, [2] quintuples it, [0, 1] leaves every other stitch single. A
// stitch carrying one of ignore_tags gets no extra pairs but still uses its
// place in the pattern. Fewer than 2 stitches or an empty pattern leave the
// stitches as they are; negative counts act as 0.
//
// Works on any stitch type derived from Point; tags are looked at only when
// the type has `has_tag`.
template <class T>
std::vector<T> bean_stitch(const std::vector<T>& stitches, const std::vector<int>& repeats,
                           const std::vector<std::string>& ignore_tags = {}) {
  if (stitches.size() < 2 || repeats.empty()) return stitches;
  const std::size_t k = repeats.size();
  auto count_at = [&](std::size_t j) -> std::size_t {
    int r = repeats[j % k];
    return r > 0 ? static_cast<std::size_t>(r) : 0;
  };

  std::size_t total = 1;
  for (std::size_t j = 0; j + 1 < stitches.size(); ++j) total += 1 + 2 * count_at(j);
  std::vector<T> out;
  out.reserve(total);

  out.push_back(stitches.front());
  for (std::size_t j = 0; j + 1 < stitches.size(); ++j) {
    const T& stitch = stitches[j + 1];
    T previous = out.back();
    out.push_back(stitch);
    if (bean_stitch_detail::has_any_tag(stitch, ignore_tags)) continue;
    for (std::size_t r = count_at(j); r > 0; --r) {
      out.push_back(previous);
      out.push_back(stitch);
    }
  }
  return out;
}

}  // namespace velunda
