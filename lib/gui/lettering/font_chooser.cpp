/*
 * Fills a bitmap combo box with fonts, each shown by its marked name next to its preview picture,
 * and sorts the font list for it. The sort returns non-owning pointers into the given vector,
 * which must stay alive while they are used.
 */
#include "gui/lettering/font_chooser.hpp"

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>

#include <algorithm>

namespace velunda::gui {

wxBitmap font_preview_bitmap(const lettering::Font& font) {
  const std::optional<std::filesystem::path> file = font.preview_image();
  if (!file) return wxNullBitmap;
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  // Keeps wx from reporting a failed load; the failure is handled by returning the null bitmap
  // instead.
  wxLogNull quiet;
  wxImage image;
  if (!image.LoadFile(wxString::FromUTF8(file->string()), wxBITMAP_TYPE_PNG) || !image.IsOk())
    return wxNullBitmap;
  // Stretched to 300 by 20 pixels, whatever the picture's proportions.
  image.Rescale(300, 20, wxIMAGE_QUALITY_HIGH);
  return wxBitmap(image);
}

void fill_font_chooser(wxBitmapComboBox* chooser, const std::vector<lettering::Font*>& fonts) {
  // Clears first, so calling it again replaces the list.
  chooser->Clear();
  for (lettering::Font* font : fonts) {
    chooser->Append(wxString::FromUTF8(font->marked_custom_font_name()), font_preview_bitmap(*font));
  }
}

std::vector<lettering::Font*> sorted_by_marked_name(
    const std::vector<std::unique_ptr<lettering::Font>>& fonts) {
  std::vector<lettering::Font*> out;
  for (const auto& font : fonts) out.push_back(font.get());
  // A stable sort, so fonts with equal marked names keep their input order.
  std::stable_sort(out.begin(), out.end(), [](const lettering::Font* a, const lettering::Font* b) {
    return a->marked_custom_font_name() < b->marked_custom_font_name();
  });
  return out;
}

}  // namespace velunda::gui
