// CacheKeyGenerator: the key of a stitch cache entry, a SHA-1 digest over
// a canonical serialisation of everything an element's stitches depend on.
//
// Serialisation. Every update() writes one self-delimiting field, so that a
// sequence of updates can be read back in exactly one way: no two different
// sequences of values give the same bytes (update("ab"), update("c") differs
// from update("a"), update("bc")). A field is one type byte followed by:
//
//   'n'  absent (nullopt, nullptr, JSON null)   nothing
//   'b'  boolean                                 1 byte, 0 or 1
//   'i'  integer that fits int64 (any C++        8 bytes, little-endian
//        integer type; a larger unsigned         two's complement
//        value is 'u')
//   'u'  unsigned integer above INT64_MAX        8 bytes, little-endian
//   'f'  floating point (float widened)          8 bytes, little-endian IEEE
//        -0.0 is written as 0.0 and every NaN    754 binary64
//        as the one quiet NaN 0x7ff8000000000000
//   's'  text                                    length (8 bytes LE), bytes
//   'y'  byte string                             length (8 bytes LE), bytes
//   'p'  Point                                   x and y as two 'f' payloads
//   'l'  list (vector, array, set, ...)          count (8 bytes LE), fields
//   't'  tuple or pair                           count (8 bytes LE), fields
//   'm'  map (std::map, JSON object)             count (8 bytes LE), then key
//        in key order                            field, value field per member
//   'r'  record of another type                  type name as an 's' payload,
//                                                count (8 bytes LE), fields
//
// So equal data gives equal bytes: an int and a size_t holding 3 agree, as
// do an optional holding 3 and a plain 3, while 3 and 3.0 (different types)
// differ. Maps are written in key order, so insertion order does not count.
//
// Other types join in through a free function found by argument-dependent
// lookup, which writes a record with begin_record() and then exactly that
// many update() calls:
//
//   void feed_cache_key(CacheKeyGenerator& key, const Stitch& s) {
//     key.begin_record("Stitch", 2);
//     key.update(s.x);
//     key.update(s.tags);
//   }
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "utils/point.hpp"

struct evp_md_ctx_st;  // EVP_MD_CTX of OpenSSL

namespace velunda {

class DotDict;
class CacheKeyGenerator;

namespace cache_key_detail {
template <class T>
concept CacheKeyFeedable = requires(CacheKeyGenerator& key, const T& value) { feed_cache_key(key, value); };
template <class T>
concept TupleLike = requires { std::tuple_size<T>::value; } && !std::ranges::range<T>;
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace cache_key_detail

class CacheKeyGenerator {
 public:
  CacheKeyGenerator();
  ~CacheKeyGenerator();
  CacheKeyGenerator(CacheKeyGenerator&&) noexcept;
  CacheKeyGenerator& operator=(CacheKeyGenerator&&) noexcept;
  CacheKeyGenerator(const CacheKeyGenerator&) = delete;
  CacheKeyGenerator& operator=(const CacheKeyGenerator&) = delete;

  // Feeds one value (see the table above).
  template <class T>
  CacheKeyGenerator& update(const T& value);
  CacheKeyGenerator& update(const char* text) { return update_text(text); }
  CacheKeyGenerator& update(const nlohmann::json& value);
  CacheKeyGenerator& update(const DotDict& value);

  // A byte string (not a text): field 'y'.
  CacheKeyGenerator& update_bytes(std::string_view bytes);
  CacheKeyGenerator& update_bytes(std::span<const std::byte> bytes);

  // Starts a map of `members` members, exactly as update() writes a
  // std::map: the caller then feeds a key and a value per member, in key
  // order. For callers that hold the members in some other sorted form.
  CacheKeyGenerator& begin_map(std::size_t members) { return begin('m', members); }
  // Starts a record of `fields` values for types with their own
  // feed_cache_key(); the caller then feeds exactly that many values.
  CacheKeyGenerator& begin_record(std::string_view type_name, std::size_t fields);

  // The digest of everything fed so far as 40 lower-case hexadecimal
  // characters. Feeding may go on afterwards.
  std::string get_cache_key() const;

 private:
  CacheKeyGenerator& update_none() { return tag('n'); }
  CacheKeyGenerator& update_bool(bool value);
  CacheKeyGenerator& update_signed(std::int64_t value);
  CacheKeyGenerator& update_unsigned(std::uint64_t value);
  CacheKeyGenerator& update_double(double value);
  CacheKeyGenerator& update_text(std::string_view text);
  CacheKeyGenerator& begin(char type, std::size_t count);
  CacheKeyGenerator& tag(char type);
  void write_u64(std::uint64_t value);
  void write_double(double value);
  void write_raw(const void* data, std::size_t size);
  // Hands the buffered bytes to the digest.
  void flush() const;

  struct ContextDeleter {
    void operator()(evp_md_ctx_st* context) const noexcept;
  };
  std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
  // Fields are a few bytes each; they reach the digest in blocks.
  static constexpr std::size_t BUFFER_SIZE = 1024;
  mutable std::array<unsigned char, BUFFER_SIZE> buffer_;
  mutable std::size_t buffered_ = 0;
};

template <class T>
CacheKeyGenerator& CacheKeyGenerator::update(const T& value) {
  if constexpr (cache_key_detail::CacheKeyFeedable<T>) {
    feed_cache_key(*this, value);
  } else if constexpr (std::same_as<T, bool>) {
    update_bool(value);
  } else if constexpr (std::integral<T> && std::is_signed_v<T>) {
    update_signed(static_cast<std::int64_t>(value));
  } else if constexpr (std::integral<T>) {
    update_unsigned(static_cast<std::uint64_t>(value));
  } else if constexpr (std::floating_point<T>) {
    update_double(static_cast<double>(value));
  } else if constexpr (std::same_as<T, std::nullopt_t> || std::same_as<T, std::nullptr_t>) {
    update_none();
  } else if constexpr (std::convertible_to<const T&, std::string_view>) {
    update_text(std::string_view(value));
  } else if constexpr (std::same_as<T, Point>) {
    tag('p');
    write_double(value.x);
    write_double(value.y);
  } else if constexpr (cache_key_detail::IsOptional<T>::value) {
    if (value) {
      update(*value);
    } else {
      update_none();
    }
  } else if constexpr (cache_key_detail::IsMap<T>::value) {
    begin('m', value.size());
    for (const auto& [k, v] : value) {
      update(k);
      update(v);
    }
  } else if constexpr (std::ranges::range<T>) {
    begin('l', static_cast<std::size_t>(std::ranges::distance(value)));
    for (const auto& item : value) update(item);
  } else if constexpr (cache_key_detail::TupleLike<T>) {
    begin('t', std::tuple_size_v<T>);
    std::apply([this](const auto&... members) { (update(members), ...); }, value);
  } else {
    static_assert(sizeof(T) == 0, "CacheKeyGenerator::update: give this type a feed_cache_key()");
  }
  return *this;
}

}  // namespace velunda
