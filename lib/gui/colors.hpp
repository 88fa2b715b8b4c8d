// Conversions between the program's colours and the toolkit's.
#pragma once

#include <wx/colour.h>

#include <string>

#include "threads/thread_color.hpp"

namespace velunda::gui {

wxColour to_wx_colour(const ThreadColor& color);
ThreadColor from_wx_colour(const wxColour& colour);
// The colour a text names (as the document writes colours, "#rrggbb",
// names ...), or `fallback` when the text names none.
wxColour to_wx_colour(const std::string& text, const wxColour& fallback);

}  // namespace velunda::gui
