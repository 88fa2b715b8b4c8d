// The subpaths of path data that draw something.
#pragma once

#include "host/path.hpp"

namespace velunda::host {

// The subpaths that draw something, in absolute form: a moveto that no
// drawing command follows (a lone moveto such as the "M cx,cy" before
// "m -r,0 a ..." circles, two movetos in a row, or a trailing "M x,y") is
// left out. The path itself when every subpath draws.
Path drawn_subpaths(const Path& path);

}  // namespace velunda::host
