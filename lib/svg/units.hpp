// Units and the mapping of the document's viewBox onto the page.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "host/element.hpp"
#include "host/transform.hpp"
#include "utils/units.hpp"

namespace velunda {


// "2.5mm" gives (2.5, "mm"); a bare number has the unit "px". An unknown
// unit throws VelundaException "parseLengthWithUnits: unknown unit <text>".
std::pair<double, std::string> parse_length_with_units(std::string_view text);
// The length in user units.
double convert_length(std::string_view text);

// The four viewBox numbers (commas count as blanks); zeros without one.
std::array<double, 4> get_viewbox(host::Element svg);
// Page width and height in user units; the viewBox size when both are
// "100%" or either is missing.
std::pair<double, double> get_doc_size(host::Element svg);
// The mapping from viewBox coordinates to page coordinates, computed once
// per document.
host::Transform get_viewbox_transform(host::Element svg);

}  // namespace velunda
