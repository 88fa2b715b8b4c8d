// Reproducible pseudo-random numbers. Every "random" stitch property comes
// from a BLAKE2s digest of a seed text joined with fixed tags and counters,
// so the same document gives the same stitches on every platform.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velunda {

inline constexpr std::uint32_t MAX_UNIFORM_INT = 4294967295u;

namespace detail {

template <class T>
concept SeedText = std::convertible_to<const T&, std::string_view>;

template <class T>
concept SeedInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                      !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
                      !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>;

template <class T>
concept SeedArg = SeedText<T> || SeedInteger<T>;

template <SeedArg T>
void append_seed_arg(std::string& out, const T& arg) {
  if constexpr (SeedText<T>) {
    out += std::string_view(arg);
  } else {
    out += std::to_string(arg);
  }
}

}  // namespace detail

// The text forms of the arguments (texts and integers) joined with "/".
template <detail::SeedArg... Args>
std::string join_args(const Args&... args) {
  std::string joined;
  bool first = true;
  ((joined += first ? "" : "/", first = false, detail::append_seed_arg(joined, args)), ...);
  return joined;
}

// The BLAKE2s-256 digest of the UTF-8 bytes of the text.
std::array<std::uint8_t, 32> blake2s_digest(std::string_view text);

// The digest of the seed text read as eight big-endian unsigned 32-bit numbers.
std::array<std::uint32_t, 8> uniform_ints_of(std::string_view seed);
// Those numbers divided by MAX_UNIFORM_INT: each in [0, 1], both ends included.
std::array<double, 8> uniform_floats_of(std::string_view seed);
// n floats from the blocks seed/0, seed/1, ...
std::vector<double> n_uniform_floats_of(std::size_t n, std::string_view seed);

template <detail::SeedArg... Args>
std::array<std::uint32_t, 8> uniform_ints(const Args&... args) {
  return uniform_ints_of(join_args(args...));
}

template <detail::SeedArg... Args>
std::array<double, 8> uniform_floats(const Args&... args) {
  return uniform_floats_of(join_args(args...));
}

template <detail::SeedArg... Args>
std::vector<double> n_uniform_floats(std::size_t n, const Args&... args) {
  return n_uniform_floats_of(n, join_args(args...));
}

// The endless sequence of the floats of blocks 0, 1, 2, ... of a seed.
// Call it (or next()) for each number.
class UniformFloats {
 public:
  explicit UniformFloats(std::string seed) : seed_(std::move(seed)) {}
  double next();
  double operator()() { return next(); }

 private:
  std::string seed_;
  std::uint64_t block_ = 0;
  std::array<double, 8> current_{};
  std::size_t pos_ = 8;
};

template <detail::SeedArg... Args>
UniformFloats iter_uniform_floats(const Args&... args) {
  return UniformFloats(join_args(args...));
}

// An unseeded source of numbers in [0, 1), for choices that need not repeat.
class UnseededUniform {
 public:
  UnseededUniform();
  double operator()();

 private:
  std::mt19937_64 engine_;
  std::uniform_real_distribution<double> dist_{0.0, 1.0};
};

// Removes and returns a random member. `rng` yields numbers in [0, 1]; the
// index is the next number times (size - 1), rounded half to even. The last
// member fills the gap, so the order of the rest changes.
template <class T, class Rng>
  requires std::invocable<Rng&> && std::convertible_to<std::invoke_result_t<Rng&>, double>
T poprandom(std::vector<T>& list, Rng&& rng) {
  if (list.empty()) throw std::out_of_range("poprandom from an empty list");
  double r = static_cast<double>(rng());
  double scaled = std::nearbyint(r * static_cast<double>(list.size() - 1));
  std::size_t index = scaled <= 0 ? 0 : std::min(static_cast<std::size_t>(scaled), list.size() - 1);
  T chosen = std::move(list[index]);
  if (index != list.size() - 1) list[index] = std::move(list.back());
  list.pop_back();
  return chosen;
}

template <class T>
T poprandom(std::vector<T>& list) {
  thread_local UnseededUniform rng;
  return poprandom(list, rng);
}

// True when every member equals zero (and for an empty list).
template <class Range>
bool is_all_zeroes(const Range& values) {
  for (const auto& v : values) {
    if (!(v == 0)) return false;
  }
  return true;
}

}  // namespace velunda
