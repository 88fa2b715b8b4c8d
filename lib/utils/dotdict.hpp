// DotDict: a small tree of named values with member-access semantics, used
// for JSON settings and the attribute records of graph nodes.
//
//   DotDict d;
//   d["a"]["b"] = 3.0;                  // missing members spring into being
//   double v = d["a"]["b"].as<double>();
//
// A node is a map (the default), a list, a text, a number (integer or
// double), a boolean or null. Maps keep their members in insertion order.
// Reading a missing member through the non-const operator[] inserts an empty
// map under that name, except for names that begin with "_": those are never
// inserted, and reading one that is missing throws std::out_of_range (write
// them with set()). Type mismatches throw std::invalid_argument.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <list>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace velunda {

class DotDict {
 public:
  struct Member;
  using List = std::vector<DotDict>;
  // A list, so that references to members stay valid while others are
  // added: `d["new"] = d["old"]` reads "old" before inserting "new".
  using Members = std::list<Member>;

  DotDict() : value_(Members{}) {}
  DotDict(const DotDict&) = default;
  DotDict(DotDict&&) noexcept = default;
  // Safe when the source lives inside this node (`d = d["a"]`).
  DotDict& operator=(const DotDict& other) {
    DotDict copy(other);
    value_ = std::move(copy.value_);
    return *this;
  }
  DotDict& operator=(DotDict&& other) noexcept {
    DotDict taken(std::move(other));
    value_ = std::move(taken.value_);
    return *this;
  }
  ~DotDict() = default;

  DotDict(std::nullptr_t) : value_(std::monostate{}) {}
  DotDict(bool b) : value_(b) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  DotDict(T i) : value_(static_cast<std::int64_t>(i)) {}
  template <std::floating_point T>
  DotDict(T d) : value_(static_cast<double>(d)) {}
  DotDict(std::string s) : value_(std::move(s)) {}
  DotDict(const char* s) : value_(std::string(s)) {}
  DotDict(std::string_view s) : value_(std::string(s)) {}
  DotDict(List list) : value_(std::move(list)) {}
  template <class T>
  DotDict(const std::vector<T>& values) : value_(List(values.begin(), values.end())) {}

  static DotDict map() { return DotDict(); }
  static DotDict list() { return DotDict(List{}); }

  // JSON objects become maps all the way down.
  static DotDict from_json(const nlohmann::json& j);
  static DotDict from_json(const nlohmann::ordered_json& j);
  nlohmann::json to_json() const;
  nlohmann::ordered_json to_ordered_json() const;

  bool is_null() const { return std::holds_alternative<std::monostate>(value_); }
  bool is_bool() const { return std::holds_alternative<bool>(value_); }
  bool is_int() const { return std::holds_alternative<std::int64_t>(value_); }
  bool is_double() const { return std::holds_alternative<double>(value_); }
  bool is_number() const { return is_int() || is_double(); }
  bool is_string() const { return std::holds_alternative<std::string>(value_); }
  bool is_list() const { return std::holds_alternative<List>(value_); }
  bool is_map() const { return std::holds_alternative<Members>(value_); }

  // ---- maps
  DotDict& operator[](std::string_view name);
  const DotDict& operator[](std::string_view name) const { return at(name); }
  DotDict& at(std::string_view name);
  const DotDict& at(std::string_view name) const;
  // Null when missing; never inserts.
  const DotDict* find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // Writes any name, "_" names included.
  DotDict& set(std::string_view name, DotDict value);
  bool erase(std::string_view name);
  std::vector<std::string> keys() const;
  const Members& members() const;
  // Copies (overwrites) every member of another map into this one.
  void update(const DotDict& other);
  // The member's value, or the fallback when it is missing.
  template <class T>
  T get(std::string_view name, T fallback) const {
    const DotDict* d = find(name);
    return d ? d->as<T>() : fallback;
  }

  // ---- lists
  const List& items() const;
  DotDict& at(std::size_t index);
  const DotDict& at(std::size_t index) const;
  void push_back(DotDict value);

  // Number of members or items.
  std::size_t size() const;
  bool empty() const { return size() == 0; }

  // ---- values
  template <class T>
  T as() const;

  bool operator==(const DotDict& other) const;

 private:
  using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string, List, Members>;
  Value value_;

  Members& members_mut();
  List& items_mut();
  [[noreturn]] void type_error(const char* wanted) const;
  bool as_bool() const;
  std::int64_t as_int64() const;
  double as_double() const;
  const std::string& as_string() const;
  const char* kind_name() const;
};

struct DotDict::Member {
  std::string name;
  DotDict value;
  bool operator==(const Member&) const = default;
};

template <class T>
T DotDict::as() const {
  if constexpr (std::same_as<T, DotDict>) {
    return *this;
  } else if constexpr (std::same_as<T, bool>) {
    return as_bool();
  } else if constexpr (std::integral<T>) {
    return static_cast<T>(as_int64());
  } else if constexpr (std::floating_point<T>) {
    return static_cast<T>(as_double());
  } else if constexpr (std::same_as<T, std::string>) {
    return as_string();
  } else if constexpr (requires { typename T::value_type; } &&
                       std::same_as<T, std::vector<typename T::value_type>>) {
    T out;
    for (const DotDict& item : items()) out.push_back(item.as<typename T::value_type>());
    return out;
  } else {
    static_assert(sizeof(T) == 0, "DotDict::as: unsupported type");
  }
}

// Hooks so that nlohmann::json converts DotDicts both ways.
void to_json(nlohmann::json& j, const DotDict& d);
void from_json(const nlohmann::json& j, DotDict& d);

}  // namespace velunda
