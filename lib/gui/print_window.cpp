#include "gui/print_window.hpp"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "i18n.hpp"

namespace velunda::gui {

std::string PrintInfoWindow::message_text() {
  return _("A print preview has been opened in your web browser.  This window will stay open in order to "
           "communicate with the JavaScript code running in your browser.") +
         "\n\n" +
         _("This window will close after you close the print preview in your browser, or you can close it "
           "manually if necessary.");
}

PrintInfoWindow::PrintInfoWindow(wxWindow* parent, std::function<bool()> server_stopped,
                                 std::function<void()> stop_server)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8(_("Velunda Print")), wxDefaultPosition, wxSize(450, 350)),
      server_stopped_(std::move(server_stopped)), stop_server_(std::move(stop_server)), timer_(this) {
  auto* panel = new wxPanel(this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  message_ = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(message_text()));
  wxFont font = message_->GetFont();
  font.SetPointSize(14);
  message_->SetFont(font);
  sizer->Add(message_, 1, wxALL | wxEXPAND, 15);
  auto* close = new wxButton(panel, wxID_CLOSE);
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  sizer->Add(close, 0, wxALL | wxALIGN_CENTER, 10);
  panel->SetSizer(sizer);

  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    rewrap();
  });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (server_stopped_ && server_stopped_()) Close();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    timer_.Stop();
    if (stop_server_) stop_server_();
    Destroy();
  });
  SetSize(wxSize(450, 350));
  rewrap();
  Centre();
  timer_.Start(250);
}

void PrintInfoWindow::rewrap() {
  // Wrap() only ever narrows: start again from the full text.
  message_->SetLabel(wxString::FromUTF8(message_text()));
  message_->Wrap(std::max(GetSize().GetWidth() - 35, 50));
  Layout();
}

}  // namespace velunda::gui
