// Conversions between the program's colours and the toolkit's.
#pragma once

#include <wx/colour.h>

#include "threads/thread_color.hpp"

namespace velunda::gui {

wxColour to_wx_colour(const ThreadColor& color);
ThreadColor from_wx_colour(const wxColour& colour);

}  // namespace velunda::gui
