// The About window: the logo, the version and a link to the website on one
// page, the licence text on the other.
#pragma once

#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

namespace velunda::gui {

inline constexpr const char* WEBSITE_URL = "https://velunda.org";

class AboutWindow : public wxFrame {
 public:
  explicit AboutWindow(wxWindow* parent = nullptr);
  wxNotebook& notebook() { return *notebook_; }
  wxTextCtrl& license_field() { return *license_field_; }

 private:
  wxNotebook* notebook_;
  wxTextCtrl* license_field_;
};

}  // namespace velunda::gui
