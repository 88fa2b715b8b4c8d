/*
 * Keeps per-document settings as velunda:<key> children of the document's metadata element, each
 * holding JSON text. Every public accessor first checks that the key is an XML name without a
 * colon. It then finds the first child in the program's namespace with that local name. get
 * creates an empty entry when none exists, set creates or overwrites, erase removes the first
 * match. Building the object already writes to the document, because missing DEFAULT_METADATA keys
 * are filled in.
 */
#include "metadata.hpp"

#include <cctype>
#include <stdexcept>

#include "host/document.hpp"
#include "svg/tags.hpp"

namespace velunda {

namespace {

// Any byte from 0x80 up is accepted, so UTF-8 names pass without decoding; "min_len" passes, while
// "2x" and "a:b" throw.
bool is_name_start(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool is_name_char(unsigned char c) { return is_name_start(c) || std::isdigit(c) || c == '-' || c == '.'; }

// Keys become element names, so they must be XML names without a colon.
void check_key(std::string_view key) {
  bool valid = !key.empty() && is_name_start(static_cast<unsigned char>(key.front()));
  for (char c : key) valid = valid && is_name_char(static_cast<unsigned char>(c));
  if (!valid) throw std::invalid_argument("not a usable metadata key: \"" + std::string(key) + "\"");
}

// Entries are recognised by namespace URI, not by prefix; other children of the metadata element
// are ignored.
bool is_entry(host::Element child) { return child.namespace_uri() == VELUNDA_NAMESPACE_URI; }

std::optional<nlohmann::json> decode(host::Element entry) {
  std::optional<std::string> text = entry.text();
  if (!text || text->empty()) return std::nullopt;
  // With exceptions disabled, malformed text gives a discarded value instead of throwing, so it
  // reads as absent.
  nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
  if (value.is_discarded() || value.is_null()) return std::nullopt;
  return value;
}

}  // namespace

VelundaMetadata::VelundaMetadata(host::Element node) : root_(node.root()) {
  register_velunda_namespace();
  for (const auto& [key, value] : DEFAULT_METADATA.items()) {
    // get also creates the empty element of a missing key, which the set below then fills.
    if (get(key)) continue;
    // For key "x" the setting "default_x" is read; a null result means no user setting, and the
    // built-in value is used.
    nlohmann::json fallback = global_settings().get("default_" + key, nlohmann::json());
    set(key, fallback.is_null() ? value : fallback);
  }
}

host::Element VelundaMetadata::metadata() const { return host::Document::of(root_).metadata(); }

host::Element VelundaMetadata::find(std::string_view key) const {
  for (host::Element child : metadata().children()) {
    // The first match wins; erase removes only that one, so a later duplicate then becomes the
    // visible entry.
    if (is_entry(child) && child.local_name() == key) return child;
  }
  return {};
}

std::optional<nlohmann::json> VelundaMetadata::get(std::string_view key) const {
  check_key(key);
  host::Element entry = find(key);
  if (!entry) {
    metadata().add_child("velunda:" + std::string(key));
    return std::nullopt;
  }
  return decode(entry);
}

void VelundaMetadata::set(std::string_view key, const nlohmann::json& value) const {
  check_key(key);
  host::Element entry = find(key);
  if (!entry) entry = metadata().add_child("velunda:" + std::string(key));
  // An indent of -1 gives compact one-line JSON; the replace handler puts U+FFFD for invalid UTF-8
  // in strings instead of throwing.
  entry.set_text(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool VelundaMetadata::erase(std::string_view key) const {
  check_key(key);
  host::Element entry = find(key);
  if (!entry) return false;
  entry.remove();
  return true;
}

bool VelundaMetadata::contains(std::string_view key) const {
  check_key(key);
  host::Element entry = find(key);
  return entry && decode(entry).has_value();
}

std::vector<std::string> VelundaMetadata::keys() const {
  std::vector<std::string> out;
  for (host::Element child : metadata().children()) {
    if (is_entry(child)) out.push_back(child.local_name());
  }
  return out;
}

// Duplicate elements are counted separately, so this can exceed the number of keys in to_json().
std::size_t VelundaMetadata::size() const { return keys().size(); }

nlohmann::json VelundaMetadata::to_json() const {
  nlohmann::json out = nlohmann::json::object();
  for (host::Element child : metadata().children()) {
    if (!is_entry(child)) continue;
    std::optional<nlohmann::json> value = decode(child);
    // The first element of a key wins, as it does for reading.
    if (!out.contains(child.local_name())) out[child.local_name()] = value ? *value : nlohmann::json();
  }
  return out;
}

std::string get_pagecolor(host::Element namedview, std::string_view default_color) {
  if (!namedview) return std::string(default_color);
  return namedview.get("pagecolor").value_or(std::string(default_color));
}

}  // namespace velunda
