// DotDict storage, lookup and JSON conversion.
#include "utils/dotdict.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace velunda {

namespace {

// Builds a DotDict tree from either nlohmann JSON flavour by recursing on the value type, so
// nested arrays and objects become nested lists and maps.
template <class Json>
DotDict from_any_json(const Json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return DotDict(nullptr);
    case nlohmann::json::value_t::boolean:
      return DotDict(j.template get<bool>());
    case nlohmann::json::value_t::number_integer:
      return DotDict(j.template get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      auto u = j.template get<std::uint64_t>();
      // Unsigned values that fit in int64 stay integers. Anything above INT64_MAX becomes a
      // double, so 2^63 turns into 9223372036854775808.0 and its neighbours may round to the same
      // value.
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return DotDict(static_cast<double>(u));
      }
      return DotDict(static_cast<std::int64_t>(u));
    }
    case nlohmann::json::value_t::number_float:
      return DotDict(j.template get<double>());
    case nlohmann::json::value_t::string:
      return DotDict(j.template get<std::string>());
    case nlohmann::json::value_t::array: {
      DotDict::List list;
      list.reserve(j.size());
      for (const auto& item : j) list.push_back(from_any_json(item));
      return DotDict(std::move(list));
    }
    case nlohmann::json::value_t::object: {
      DotDict map;
      // Members go through set() rather than operator[], so keys beginning with "_" are accepted.
      // Maps take the order the object iterates in: sorted names for nlohmann::json, the
      // document's order for ordered_json.
      for (auto it = j.begin(); it != j.end(); ++it) map.set(it.key(), from_any_json(it.value()));
      return map;
    }
    // Binary values, and any other kind not listed, are refused with invalid_argument.
    default:
      throw std::invalid_argument("DotDict cannot hold binary JSON values");
  }
}

template <class Json>
Json to_any_json(const DotDict& d) {
  if (d.is_null()) return Json(nullptr);
  if (d.is_bool()) return Json(d.as<bool>());
  if (d.is_int()) return Json(d.as<std::int64_t>());
  if (d.is_double()) return Json(d.as<double>());
  if (d.is_string()) return Json(d.as<std::string>());
  if (d.is_list()) {
    Json array = Json::array();
    for (const DotDict& item : d.items()) array.push_back(to_any_json<Json>(item));
    return array;
  }
  // Every other alternative of the variant has been tested above, so what remains is a map.
  // nlohmann::json sorts its member names; to_ordered_json keeps insertion order.
  Json object = Json::object();
  for (const DotDict::Member& m : d.members()) object[m.name] = to_any_json<Json>(m.value);
  return object;
}

}  // namespace

DotDict DotDict::from_json(const nlohmann::json& j) { return from_any_json(j); }
DotDict DotDict::from_json(const nlohmann::ordered_json& j) { return from_any_json(j); }
nlohmann::json DotDict::to_json() const { return to_any_json<nlohmann::json>(*this); }
nlohmann::ordered_json DotDict::to_ordered_json() const {
  return to_any_json<nlohmann::ordered_json>(*this);
}

void to_json(nlohmann::json& j, const DotDict& d) { j = d.to_json(); }
// Replaces d wholesale, whatever kind it held before.
void from_json(const nlohmann::json& j, DotDict& d) { d = DotDict::from_json(j); }

const char* DotDict::kind_name() const {
  // The case numbers follow the order of the alternatives in Value: monostate, bool, int64,
  // double, string, List, with Members as the default.
  switch (value_.index()) {
    case 0: return "null";
    case 1: return "boolean";
    case 2: return "integer";
    case 3: return "number";
    case 4: return "text";
    case 5: return "list";
    default: return "map";
  }
}

void DotDict::type_error(const char* wanted) const {
  // Always throws, which is why size(), as_int64() and as_double() need no final return after
  // calling it.
  throw std::invalid_argument(std::string("DotDict: expected a ") + wanted + ", found a " + kind_name());
}

// ---------------------------------------------------------------- maps

DotDict::Members& DotDict::members_mut() {
  // Any non-map, null included, is a type error; a default-constructed DotDict is already an empty
  // map.
  if (!is_map()) type_error("map");
  return std::get<Members>(value_);
}

const DotDict::Members& DotDict::members() const {
  if (!is_map()) type_error("map");
  return std::get<Members>(value_);
}

const DotDict* DotDict::find(std::string_view name) const {
  // Linear scan in insertion order. set() and operator[] replace before they append, so names are
  // unique and the first match is the only one.
  for (const Member& m : members()) {
    if (m.name == name) return &m.value;
  }
  return nullptr;
}

DotDict& DotDict::operator[](std::string_view name) {
  Members& members = members_mut();
  for (Member& m : members) {
    if (m.name == name) return m.value;
  }
  // A missing "_" name is never created here; such members come only from set() or from_json.
  if (!name.empty() && name.front() == '_') {
    throw std::out_of_range("DotDict has no member " + std::string(name));
  }
  // Appending to the std::list leaves references to other members valid, so references handed out
  // earlier survive this insertion.
  members.push_back({std::string(name), DotDict()});
  return members.back().value;
}

DotDict& DotDict::at(std::string_view name) {
  // Delegates to the const lookup; casting the result back is allowed because this object itself
  // is not const.
  return const_cast<DotDict&>(static_cast<const DotDict&>(*this).at(name));
}

const DotDict& DotDict::at(std::string_view name) const {
  const DotDict* d = find(name);
  if (d == nullptr) throw std::out_of_range("DotDict has no member " + std::string(name));
  return *d;
}

DotDict& DotDict::set(std::string_view name, DotDict value) {
  Members& members = members_mut();
  for (Member& m : members) {
    if (m.name == name) {
      // An existing name keeps its position; only its value is replaced.
      m.value = std::move(value);
      return m.value;
    }
  }
  members.push_back({std::string(name), std::move(value)});
  return members.back().value;
}

bool DotDict::erase(std::string_view name) {
  Members& members = members_mut();
  // Removes at most one member, since names are unique; false means the name was absent.
  for (auto it = members.begin(); it != members.end(); ++it) {
    if (it->name == name) {
      members.erase(it);
      return true;
    }
  }
  return false;
}

std::vector<std::string> DotDict::keys() const {
  std::vector<std::string> out;
  for (const Member& m : members()) out.push_back(m.name);
  return out;
}

void DotDict::update(const DotDict& other) {
  // Both this and other must be maps. Names already present keep their place and take the new
  // value; new names are appended in other's order.
  for (const Member& m : other.members()) set(m.name, m.value);
}

// ---------------------------------------------------------------- lists

DotDict::List& DotDict::items_mut() {
  if (!is_list()) type_error("list");
  return std::get<List>(value_);
}

const DotDict::List& DotDict::items() const {
  if (!is_list()) type_error("list");
  return std::get<List>(value_);
}

// A non-list is a type error first; std::vector::at then throws std::out_of_range for an index at
// or past the end.
DotDict& DotDict::at(std::size_t index) { return items_mut().at(index); }
const DotDict& DotDict::at(std::size_t index) const { return items().at(index); }
void DotDict::push_back(DotDict value) { items_mut().push_back(std::move(value)); }

std::size_t DotDict::size() const {
  if (is_map()) return std::get<Members>(value_).size();
  if (is_list()) return std::get<List>(value_).size();
  type_error("map or list");
}

// ---------------------------------------------------------------- values

bool DotDict::as_bool() const {
  if (!is_bool()) type_error("boolean");
  return std::get<bool>(value_);
}

std::int64_t DotDict::as_int64() const {
  if (is_int()) return std::get<std::int64_t>(value_);
  if (is_double()) {
    double d = std::get<double>(value_);
    // Whole numbers written as 3.0 read as integers; anything else does not.
    if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.2e18) {
      // The bound 9.2e18 lies just under INT64_MAX, so the cast cannot overflow: 3.0 gives 3,
      // while 3.5, NaN or 1e19 fall through to the type error.
      return static_cast<std::int64_t>(d);
    }
  }
  type_error("integer");
}

double DotDict::as_double() const {
  if (is_double()) return std::get<double>(value_);
  // Integers widen to double; values beyond 2^53 may round.
  if (is_int()) return static_cast<double>(std::get<std::int64_t>(value_));
  type_error("number");
}

const std::string& DotDict::as_string() const {
  if (!is_string()) type_error("text");
  return std::get<std::string>(value_);
}

// Compares the variants, so the kinds must match: integer 3 and double 3.0 differ, and two maps
// holding the same members in another order differ too.
bool DotDict::operator==(const DotDict& other) const { return value_ == other.value_; }

}  // namespace velunda
