// WarningPanel: shows an error raised while a preview stitch plan was
// computed. The owner shows it when a preview fails and hides it before each
// new preview.
#pragma once

#include <wx/panel.h>
#include <wx/textctrl.h>

#include <string>

namespace velunda::gui {

class WarningPanel : public wxPanel {
 public:
  explicit WarningPanel(wxWindow* parent);
  void set_warning_text(const std::string& text);
  void clear();
  std::string warning_text() const;

 private:
  wxTextCtrl* text_;
};

}  // namespace velunda::gui
