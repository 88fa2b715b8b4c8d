/*
 * Builds the frame that stays open while a print preview is served to a browser. It holds a
 * message chosen by whether the browser started, an optional read-only address field, an optional
 * red error line and a Close button. A 250 ms timer polls the server_stopped hook and closes the
 * frame once it reports true. Every close, whether from the timer, the button or the window
 * manager, goes through the close handler, which stops the timer, calls stop_server and destroys
 * the frame. The unwrapped message is kept in text_ so that rewrap() can wrap it again from
 * scratch on each resize.
 */
#include "gui/print_window.hpp"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "i18n.hpp"

namespace velunda::gui {

std::string PrintInfoWindow::message_text(bool browser_started) {
  // Both variants share the same second paragraph. Only the first differs: it either asks the user
  // to open the address by hand or says the preview is already open.
  if (!browser_started) {
    return _("Your web browser could not be started. Open the address below in a web browser to see the "
             "print preview.  This window will stay open in order to communicate with the page.") +
           "\n\n" +
           _("This window will close after you close the print preview in your browser, or you can close it "
             "manually if necessary.");
  }
  return _("A print preview has been opened in your web browser.  This window will stay open in order to "
           "communicate with the JavaScript code running in your browser.") +
         "\n\n" +
         _("This window will close after you close the print preview in your browser, or you can close it "
           "manually if necessary.");
}

PrintInfoWindow::PrintInfoWindow(wxWindow* parent, std::function<bool()> server_stopped,
                                 std::function<void()> stop_server, std::string url,
                                 std::optional<std::string> browser_error)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8(_("Velunda Print")), wxDefaultPosition, wxSize(450, 350)),
      server_stopped_(std::move(server_stopped)),
      stop_server_(std::move(stop_server)),
      text_(message_text(!browser_error.has_value())),
      timer_(this) {
  auto* panel = new wxPanel(this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  message_ = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(text_));
  wxFont font = message_->GetFont();
  // With an error the window also carries the red error line, so the message drops from 14 to 12
  // points.
  font.SetPointSize(browser_error ? 12 : 14);
  message_->SetFont(font);
  sizer->Add(message_, 1, wxALL | wxEXPAND, 15);
  if (!url.empty()) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(_("Address:"))), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // A text field rather than a label, so that the address can be copied.
    address_ = new wxTextCtrl(panel, wxID_ANY, wxString::FromUTF8(url), wxDefaultPosition, wxDefaultSize,
                              wxTE_READONLY);
    row->Add(address_, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxLEFT | wxRIGHT | wxEXPAND, 15);
  }
  if (browser_error) {
    auto* reason = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(*browser_error));
    reason->SetForegroundColour(wxColour(160, 0, 0));
    reason->Wrap(400);
    sizer->Add(reason, 0, wxLEFT | wxRIGHT | wxTOP, 15);
  }
  auto* close = new wxButton(panel, wxID_CLOSE);
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  sizer->Add(close, 0, wxALL | wxALIGN_CENTER, 10);
  panel->SetSizer(sizer);

  // Skip() lets the default size handling lay out the panel first, then the message is wrapped to
  // the new width.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    rewrap();
  });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (server_stopped_ && server_stopped_()) Close();
  });
  // Every close path ends here. The timer is stopped first so its poll cannot call Close() again
  // on a frame being destroyed. stop_server is called even when the server has already stopped on
  // its own.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    timer_.Stop();
    if (stop_server_) stop_server_();
    Destroy();
  });
  // The error line needs room, so the window is 420 pixels tall with an error instead of 350.
  SetSize(wxSize(450, browser_error ? 420 : 350));
  rewrap();
  Centre();
  timer_.Start(250);
}

void PrintInfoWindow::rewrap() {
  // Wrap() only ever narrows: start again from the full text.
  message_->SetLabel(wxString::FromUTF8(text_));
  // Subtracting 35 leaves room for the 15-pixel borders on both sides. The floor of 50 keeps
  // Wrap() from getting a tiny or negative width: for example, a 60-pixel-wide frame gives 25, so
  // the text wraps at 50.
  message_->Wrap(std::max(GetSize().GetWidth() - 35, 50));
  Layout();
}

}  // namespace velunda::gui
