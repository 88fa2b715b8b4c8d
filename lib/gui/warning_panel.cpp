/*
 * A panel with a red headline over a read-only monospace text box; its three methods set, clear
 * and read that box, converting between UTF-8 strings and wxString.
 */
#include "gui/warning_panel.hpp"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "i18n.hpp"

namespace velunda::gui {

WarningPanel::WarningPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* headline = new wxStaticText(this, wxID_ANY,
                                    wxString::FromUTF8(_("An error occurred while rendering the stitch plan:")));
  headline->SetForegroundColour(wxColour(255, 25, 25));
  sizer->Add(headline, 0, wxALL | wxEXPAND, 5);
  // wxTE_DONTWRAP keeps each line of the error on one line and scrolls instead; 300 by 200 is the
  // starting size.
  text_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, 200),
                         wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL | wxTE_DONTWRAP);
  text_->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
  sizer->Add(text_, 1, wxALL | wxEXPAND, 5);
  SetSizerAndFit(sizer);
}

void WarningPanel::set_warning_text(const std::string& text) { text_->SetValue(wxString::FromUTF8(text)); }

void WarningPanel::clear() { text_->Clear(); }

std::string WarningPanel::warning_text() const { return text_->GetValue().utf8_string(); }

}  // namespace velunda::gui
