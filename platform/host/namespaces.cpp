// The process-wide namespace map.
#include "host/namespaces.hpp"

#include <mutex>

#include "host/errors.hpp"

namespace velunda::host {

namespace {

// One mutex guards the list. A vector keeps registration order and is searched linearly.
struct Registry {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> entries{
      {"svg", std::string(SVG_NAMESPACE)},
      {"xlink", std::string(XLINK_NAMESPACE)},
      {"inkscape", std::string(INKSCAPE_NAMESPACE)},
      {"sodipodi", std::string(SODIPODI_NAMESPACE)},
      {"dc", "http://purl.org/dc/elements/1.1/"},
      {"cc", "http://creativecommons.org/ns#"},
      {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
      {"xml", std::string(XML_NAMESPACE)},
      {"velunda", std::string(DEFAULT_VELUNDA_NAMESPACE)},
  };
};

Registry& registry() {
  // A function-local static is built on first use, and its start-up is thread-safe.
  static Registry instance;
  return instance;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> namespace_map() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Returns a copy, so callers can iterate without holding the lock.
  return r.entries;
}

void register_namespace(std::string_view prefix, std::string_view uri) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto& entry : r.entries) {
    // A prefix that is already known keeps its place in the list. Only a new prefix is appended.
    if (entry.first == prefix) {
      entry.second = uri;
      return;
    }
  }
  r.entries.emplace_back(prefix, uri);
}

std::optional<std::string> namespace_uri(std::string_view prefix) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto& entry : r.entries)
    if (entry.first == prefix) return entry.second;
  return std::nullopt;
}

std::optional<std::string> namespace_prefix(std::string_view uri) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto& entry : r.entries)
    if (entry.second == uri) return entry.first;
  return std::nullopt;
}

QualifiedName resolve_name(std::string_view name) {
  if (!name.empty() && name.front() == '{') {
    const std::size_t close = name.find('}');
    if (close == std::string_view::npos) throw ValueError("malformed name " + std::string(name));
    return {std::string(name.substr(1, close - 1)), std::string(name.substr(close + 1))};
  }
  // The name splits at the first colon. "inkscape:label" becomes INKSCAPE_NAMESPACE and "label".
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return {"", std::string(name)};
  auto uri = namespace_uri(name.substr(0, colon));
  if (!uri) throw ValueError("unknown namespace prefix in " + std::string(name));
  return {std::move(*uri), std::string(name.substr(colon + 1))};
}

std::string add_ns(std::string_view local, std::string_view prefix) {
  auto uri = namespace_uri(prefix);
  if (!uri) throw ValueError("unknown namespace prefix " + std::string(prefix));
  // add_ns("label", "inkscape") gives "{" + INKSCAPE_NAMESPACE + "}label".
  return "{" + *uri + "}" + std::string(local);
}

}  // namespace velunda::host
