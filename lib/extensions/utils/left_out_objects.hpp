// The note the file-writing commands give about objects they cannot stitch.
#pragma once

#include <vector>

#include "host/element.hpp"

namespace velunda {

// Tells the user once, on the error stream, which texts and images among
// `nodes` (a command's walk with troubleshooting on) the file leaves out,
// and how to stitch them. Silent when there are none.
void report_left_out_objects(const std::vector<host::Element>& nodes);

}  // namespace velunda
