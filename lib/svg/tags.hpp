// The names Velunda reads and writes in SVG documents: namespaces, tags,
// attributes and the closed set of parameter attributes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace velunda {

// The program's own namespace, bound to the prefix "velunda".
inline constexpr std::string_view VELUNDA_NAMESPACE_URI = "http://velunda.org/namespace";

// Binds the velunda prefix for serialisation and XPath. Idempotent.
void register_velunda_namespace();

inline constexpr const char* SVG_PATH_TAG = "svg:path";
inline constexpr const char* SVG_LINE_TAG = "svg:line";
inline constexpr const char* SVG_POLYLINE_TAG = "svg:polyline";
inline constexpr const char* SVG_POLYGON_TAG = "svg:polygon";
inline constexpr const char* SVG_RECT_TAG = "svg:rect";
inline constexpr const char* SVG_ELLIPSE_TAG = "svg:ellipse";
inline constexpr const char* SVG_CIRCLE_TAG = "svg:circle";
inline constexpr const char* SVG_TEXT_TAG = "svg:text";
inline constexpr const char* SVG_TSPAN_TAG = "svg:tspan";
inline constexpr const char* SVG_DEFS_TAG = "svg:defs";
inline constexpr const char* SVG_GROUP_TAG = "svg:g";
inline constexpr const char* SVG_LINK_TAG = "svg:a";
inline constexpr const char* SVG_SYMBOL_TAG = "svg:symbol";
inline constexpr const char* SVG_USE_TAG = "svg:use";
inline constexpr const char* SVG_IMAGE_TAG = "svg:image";
inline constexpr const char* SVG_CLIPPATH_TAG = "svg:clipPath";
inline constexpr const char* SVG_MASK_TAG = "svg:mask";
inline constexpr const char* SVG_METADATA_TAG = "svg:metadata";

inline constexpr const char* INKSCAPE_LABEL = "inkscape:label";
inline constexpr const char* INKSCAPE_GROUPMODE = "inkscape:groupmode";
inline constexpr const char* CONNECTION_START = "inkscape:connection-start";
inline constexpr const char* CONNECTION_END = "inkscape:connection-end";
inline constexpr const char* CONNECTOR_TYPE = "inkscape:connector-type";
inline constexpr const char* INKSCAPE_DOCUMENT_UNITS = "inkscape:document-units";
inline constexpr const char* ORIGINAL_D = "inkscape:original-d";
inline constexpr const char* PATH_EFFECT = "inkscape:path-effect";
inline constexpr const char* XLINK_HREF = "xlink:href";
inline constexpr const char* SODIPODI_NAMEDVIEW = "sodipodi:namedview";
inline constexpr const char* SODIPODI_GUIDE = "sodipodi:guide";
inline constexpr const char* SODIPODI_ROLE = "sodipodi:role";
inline constexpr const char* SODIPODI_INSENSITIVE = "sodipodi:insensitive";
inline constexpr const char* SODIPODI_NODETYPES = "sodipodi:nodetypes";
inline constexpr const char* VELUNDA_LETTERING = "velunda:lettering";
inline constexpr const char* VELUNDA_TARTAN = "velunda:tartan";

inline constexpr std::array<const char*, 7> EMBROIDERABLE_TAGS = {
    SVG_PATH_TAG, SVG_LINE_TAG, SVG_POLYLINE_TAG, SVG_POLYGON_TAG, SVG_RECT_TAG, SVG_ELLIPSE_TAG, SVG_CIRCLE_TAG};
inline constexpr std::array<const char*, 2> NOT_EMBROIDERABLE_TAGS = {SVG_IMAGE_TAG, SVG_TEXT_TAG};
inline constexpr std::array<const char*, 3> SVG_OBJECT_TAGS = {SVG_ELLIPSE_TAG, SVG_CIRCLE_TAG, SVG_RECT_TAG};

// The parameter names, in their fixed order.
const std::vector<std::string>& velunda_param_names();

// The closed map from parameter name to its attribute "velunda:<name>".
struct VelundaAttribs {
  // "velunda:<name>"; throws std::out_of_range for a name that is not a
  // parameter.
  const std::string& at(std::string_view name) const;
  bool contains(std::string_view name) const;
  std::size_t size() const;
  // (name, attribute) pairs in order.
  const std::vector<std::pair<std::string, std::string>>& items() const;
};
extern const VelundaAttribs VELUNDA_ATTRIBS;

// True when `name` ("svg:path") names the element's tag.
bool tag_is(std::string_view element_tag, std::string_view qualified);

}  // namespace velunda
