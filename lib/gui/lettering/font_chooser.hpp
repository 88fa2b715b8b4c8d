// The font drop-down the lettering windows share: marked font names with
// each font's preview picture, sorted by name.
#pragma once

#include <wx/bmpcbox.h>

#include <vector>

#include "lettering/font.hpp"

namespace velunda::gui {

// The font's preview.png scaled to 300 x 20 pixels; a null bitmap when
// the font has none or it cannot be read.
wxBitmap font_preview_bitmap(const lettering::Font& font);

// Refills `chooser` with the fonts' marked names (in the given order).
void fill_font_chooser(wxBitmapComboBox* chooser, const std::vector<lettering::Font*>& fonts);

// The fonts sorted by marked name.
std::vector<lettering::Font*> sorted_by_marked_name(
    const std::vector<std::unique_ptr<lettering::Font>>& fonts);

}  // namespace velunda::gui
