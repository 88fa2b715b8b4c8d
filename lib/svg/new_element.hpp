// New elements as commands add them to the document, made one way: the
// element in the SVG namespace as the document binds it, with a fresh id
// that is a valid XML name; path data written with host::Path::to_string
// (SVG_NUMBER_DIGITS) or polylines_to_path_data keeps 8 significant digits.
#pragma once

#include <string_view>

#include "host/document.hpp"
#include "host/element.hpp"

namespace velunda {

// A new element `name` ("svg:path") with a fresh id made from its local
// name ("path12"); not yet in the tree.
host::OwnedElement new_element(host::Document& document, std::string_view name);

}  // namespace velunda
