// The namespace map: prefixes the program writes in qualified names
// ("inkscape:label") and the namespace URIs they stand for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velunda::host {

inline constexpr std::string_view SVG_NAMESPACE = "http://www.w3.org/2000/svg";
inline constexpr std::string_view XLINK_NAMESPACE = "http://www.w3.org/1999/xlink";
inline constexpr std::string_view INKSCAPE_NAMESPACE = "http://www.inkscape.org/namespaces/inkscape";
inline constexpr std::string_view SODIPODI_NAMESPACE = "http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd";
inline constexpr std::string_view XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace";
// Used for the `velunda` prefix until the program registers its own URI.
inline constexpr std::string_view DEFAULT_VELUNDA_NAMESPACE = "http://velunda.org/namespace";

// Prefix/URI pairs in registration order: svg, xlink, inkscape, sodipodi,
// dc, cc, rdf, xml, velunda, then whatever was registered later.
std::vector<std::pair<std::string, std::string>> namespace_map();

// Binds `prefix` to `uri` (replacing an earlier binding of the prefix). Used
// for qualified names, XPath queries and new namespace declarations, so that
// written documents carry this prefix. Call at start-up, before documents
// are used from several threads.
void register_namespace(std::string_view prefix, std::string_view uri);

// The URI of a registered prefix; nullopt for unknown prefixes.
std::optional<std::string> namespace_uri(std::string_view prefix);
// The registered prefix of a URI; nullopt when none.
std::optional<std::string> namespace_prefix(std::string_view uri);

// A name split into namespace URI (empty for none) and local part. Accepts
// "prefix:local" (prefix from the map; ValueError for an unknown prefix),
// Clark notation "{uri}local" and plain "local".
struct QualifiedName {
  std::string uri;
  std::string local;
};
QualifiedName resolve_name(std::string_view name);

// The Clark name "{uri}local" of `local` in the namespace of `prefix`
// (like inkex's addNS); accepted everywhere a qualified name is.
std::string add_ns(std::string_view local, std::string_view prefix);

}  // namespace velunda::host
