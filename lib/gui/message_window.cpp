/*
 * Reports a fatal message in a dialog, or on standard error when no GUI can be started.
 * show_abort_message builds an AbortMessageWindow, which shows the link block only when a URL is
 * given, makes OK and the close box destroy it, and runs until it is closed.
 */
#include "gui/message_window.hpp"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <iostream>

#include "exceptions.hpp"
#include "gui/app.hpp"
#include "i18n.hpp"

namespace velunda::gui {

namespace {
wxString text(const std::string& s) { return wxString::FromUTF8(s); }
}  // namespace

AbortMessageWindow::AbortMessageWindow(wxWindow* parent, const std::string& message,
                                       const std::optional<std::string>& url)
    : wxDialog(parent, wxID_ANY, "Velunda") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* label = new wxStaticText(this, wxID_ANY, text(message));
  // Wraps at 500 px, so a long message grows the dialog downward rather than sideways.
  label->Wrap(500);
  sizer->Add(label, 0, wxALL, 15);
  if (url) {
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 15);
    sizer->Add(new wxStaticText(this, wxID_ANY, text(_("More information on our website:"))), 0,
               wxLEFT | wxRIGHT | wxTOP, 15);
    sizer->Add(new wxHyperlinkCtrl(this, wxID_ANY, text(*url), text(*url)), 0, wxLEFT | wxRIGHT | wxBOTTOM, 15);
  }
  sizer->Add(CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxEXPAND, 10);
  SetSizerAndFit(sizer);
  Centre();
}

void show_abort_message(const std::string& message, const std::optional<std::string>& url) {
  // A VelundaException from ensure_gui means no window can be shown, so the message and any URL go
  // to standard error.
  try {
    ensure_gui();
  } catch (const VelundaException&) {
    std::cerr << message << "\n";
    if (url) std::cerr << _("More information on our website:") << " " << *url << "\n";
    return;
  }
  auto* window = new AbortMessageWindow(nullptr, message, url);
  // The window is created with new, so both OK and the close box end in Destroy.
  window->Bind(wxEVT_BUTTON, [window](wxCommandEvent&) { window->Destroy(); }, wxID_OK);
  window->Bind(wxEVT_CLOSE_WINDOW, [window](wxCloseEvent&) { window->Destroy(); });
  run_until_closed(window);
}

}  // namespace velunda::gui
