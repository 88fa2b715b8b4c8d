// The document format version and the update of documents written by
// older versions: parameter attributes and command symbols are migrated
// one version step at a time up to VELUNDA_SVG_VERSION.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "host/document.hpp"
#include "host/element.hpp"

namespace velunda {

inline constexpr int VELUNDA_SVG_VERSION = 3;
inline constexpr std::string_view INSTALL_INSTRUCTIONS_URL = "https://velunda.org/install";

// Asked before migrating a document that has program data but no version;
// true means "update". Without an installed question (the windows install
// theirs) the answer is "do not update", so loading never blocks.
using UpdateRequest = std::function<bool()>;
// Installs the question; an empty function restores the default.
void set_update_request(UpdateRequest ask);

// The text of the first element anywhere in the document whose local name
// is velunda_svg_version, as a whole number; 0 when there is none or it is
// not a whole number (negative numbers count as 0).
int get_document_version(host::Element svg);

// Brings the document to VELUNDA_SVG_VERSION and records that version in
// its metadata:
// - newer documents get a warning on the error stream;
// - documents without any program attribute or element are only marked;
// - otherwise the embroiderable nodes of `selection` (when given) or of the
//   whole document are migrated, in document order. An unversioned
//   document is migrated without a selection only when `warn_unversioned`
//   is off or the update request says so.
void update_velunda_document(host::Document& document,
                             const std::optional<std::vector<host::Element>>& selection = std::nullopt,
                             bool warn_unversioned = true);

}  // namespace velunda
