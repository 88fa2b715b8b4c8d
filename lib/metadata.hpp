// Per-document settings kept in the document's <svg:metadata>: one child
// element velunda:<key> per entry whose text is the JSON encoding of the
// value. Also the page colour of the document's named view.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/element.hpp"
#include "utils/settings.hpp"  // DEFAULT_METADATA

namespace velunda {

// A map-like view of a document's metadata. It holds no state of its own:
// every read and write goes to the document. Values that decode to JSON
// null count as absent, like empty text and text that is not JSON.
class VelundaMetadata {
 public:
  // `node` is any element of the document. Every DEFAULT_METADATA key that
  // reads as absent gets the user's "default_<key>" setting, so every
  // document a command touches carries both values.
  explicit VelundaMetadata(host::Element node);

  // The decoded value; absent for empty or non-JSON text. Reading a key
  // without an element creates an empty one (which reads as absent), so
  // that the document shows the entries a command looked for.
  std::optional<nlohmann::json> get(std::string_view key) const;
  // The value converted to T, or `fallback` when absent or of another type.
  template <class T>
  T get(std::string_view key, T fallback) const;
  // Creates the element when needed and stores the JSON text of `value`.
  void set(std::string_view key, const nlohmann::json& value) const;
  // Removes the key's element; false when there was none.
  bool erase(std::string_view key) const;
  // The key has an element with a value (never creates one).
  bool contains(std::string_view key) const;

  // Local names of the metadata children in the program's namespace, in
  // document order; size() is their number.
  std::vector<std::string> keys() const;
  std::size_t size() const;
  // Every key with its value (null for absent values).
  nlohmann::json to_json() const;

 private:
  host::Element metadata() const;
  host::Element find(std::string_view key) const;
  host::Element root_;
};

template <class T>
T VelundaMetadata::get(std::string_view key, T fallback) const {
  std::optional<nlohmann::json> value = get(key);
  if (!value) return fallback;
  try {
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
      if (!value->is_number()) return fallback;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!value->is_boolean()) return fallback;
    }
    return value->template get<T>();
  } catch (const nlohmann::json::exception&) {
    return fallback;
  }
}

// The named view's pagecolor attribute; `default_color` without a named
// view or attribute.
std::string get_pagecolor(host::Element namedview, std::string_view default_color = "white");

}  // namespace velunda
