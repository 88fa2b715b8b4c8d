/*
 * Looks up PNG pictures by name in the resource icons folder and turns them into wx bitmaps. A
 * dark variant is used when the system appearance is dark and that file exists. Every loader goes
 * through load_icon_image, so a missing file gives an empty bitmap rather than an error.
 */
#include "gui/icons.hpp"

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/settings.h>

#include <filesystem>

#include "utils/paths.hpp"

namespace velunda::gui {

bool dark_appearance() {
#ifdef _WIN32
  return false;
#else
  return wxSystemSettings::GetAppearance().IsDark();
#endif
}

namespace {

wxImage load_icon_image(const std::string& name) {
  // Registers the PNG handler only the first time, since LoadFile needs it.
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  const std::filesystem::path dir = get_resource_dir("icons");
  std::filesystem::path file = dir / (name + ".png");
  if (dark_appearance()) {
    std::filesystem::path dark = dir / (name + "_dark.png");
    std::error_code ec;
    // With the error_code overload, a filesystem error does not throw; the file then counts as
    // missing.
    if (std::filesystem::exists(dark, ec)) file = dark;
  }
  wxImage image;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG);
  return image;
}

}  // namespace

wxBitmap load_icon(const std::string& name) {
  wxImage image = load_icon_image(name);
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxBitmap load_icon_sized(const std::string& name, int size) {
  wxImage image = load_icon_image(name);
  if (!image.IsOk() || size <= 0) return wxBitmap();
  // Rescaled to a square, whatever the picture's shape.
  return wxBitmap(image.Rescale(size, size, wxIMAGE_QUALITY_HIGH));
}

wxBitmap load_button_icon(const std::string& name, const wxWindow* window) {
  const int size = 2 * window->GetTextExtent("M").GetHeight();
  return load_icon_sized(name, size);
}

}  // namespace velunda::gui
