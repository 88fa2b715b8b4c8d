/*
 * Builds a fixed-size frame holding a two-page notebook: one page with the logo, the version, a
 * one-line description and a website link, the other with the licence text in a read-only
 * scrolling field. The notebook and licence field are kept in members so callers can reach them
 * through the accessors. The frame destroys itself when closed.
 */
#include "gui/about_window.hpp"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "bug_report.hpp"
#include "gui/icons.hpp"
#include "i18n.hpp"

namespace velunda::gui {

namespace {
// The translation and version helpers hand back std::string, which is converted here as UTF-8
// rather than in the locale's encoding.
wxString text(const std::string& s) { return wxString::FromUTF8(s); }
}  // namespace

AboutWindow::AboutWindow(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, text(_("About Velunda")), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)) {
  auto* background = new wxPanel(this);
  notebook_ = new wxNotebook(background, wxID_ANY);

  auto* about = new wxPanel(notebook_);
  auto* about_sizer = new wxBoxSizer(wxVERTICAL);
  wxBitmap logo = load_icon("velunda_colour_logo");
  if (logo.IsOk()) about_sizer->Add(new wxStaticBitmap(about, wxID_ANY, logo), 0, wxALL | wxALIGN_CENTER, 15);
  std::string version = get_velunda_version();
  while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
  auto* version_text = new wxStaticText(about, wxID_ANY, text(version));
  version_text->SetFont(version_text->GetFont().Bold());
  about_sizer->Add(version_text, 0, wxALL | wxALIGN_CENTER, 5);
  auto* line = new wxStaticText(about, wxID_ANY,
                                text(_("An open-source machine embroidery design platform based on Inkscape.")));
  about_sizer->Add(line, 0, wxALL | wxALIGN_CENTER, 5);
  about_sizer->Add(new wxHyperlinkCtrl(about, wxID_ANY, WEBSITE_URL, WEBSITE_URL), 0, wxALL | wxALIGN_CENTER, 10);
  about->SetSizer(about_sizer);
  notebook_->AddPage(about, text(_("About")));

  auto* license = new wxPanel(notebook_);
  auto* license_sizer = new wxBoxSizer(wxVERTICAL);
  std::string license_text = get_velunda_license();
  if (license_text.empty()) license_text = _("The licence text is missing from this installation.");
  license_field_ = new wxTextCtrl(license, wxID_ANY, text(license_text), wxDefaultPosition, wxSize(600, 500),
                                       wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxTE_DONTWRAP);
  license_sizer->Add(license_field_, 1, wxALL | wxEXPAND, 5);
  license->SetSizer(license_sizer);
  notebook_->AddPage(license, text(_("License")));

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(notebook_, 1, wxALL | wxEXPAND, 10);
  auto* close = new wxButton(background, wxID_CLOSE);
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  sizer->Add(close, 0, wxALL | wxALIGN_RIGHT, 10);
  background->SetSizer(sizer);
  auto* frame_sizer = new wxBoxSizer(wxVERTICAL);
  frame_sizer->Add(background, 1, wxEXPAND);
  SetSizerAndFit(frame_sizer);
  // Destroying rather than hiding lets run_until_closed, which waits for this window's destroy
  // event, end its loop.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
  Centre();
}

}  // namespace velunda::gui
