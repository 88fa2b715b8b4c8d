// Button and marker pictures from the icons folder of the resources: the
// file "<name>.png", or "<name>_dark.png" in a dark appearance (falling back
// to the light picture when there is no dark one).
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

#include <string>

namespace velunda::gui {

// Whether the system appearance is dark (never on Windows).
bool dark_appearance();
// The picture, unscaled; an empty bitmap when the file is missing.
wxBitmap load_icon(const std::string& name);
// The picture scaled with high quality to a square of twice the height of
// the letter M in `window`'s font.
wxBitmap load_button_icon(const std::string& name, const wxWindow* window);
// The picture scaled to a square of `size` pixels.
wxBitmap load_icon_sized(const std::string& name, int size);

}  // namespace velunda::gui
