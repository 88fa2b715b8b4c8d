/*
 * Builds a frame of fixed size holding a notebook with two pages: a drop-down of palette names
 * with an Apply button, and a help page with a link. Pressing Apply stores the selected name in
 * the window and closes it. choose_palette binds to the close event to copy that name out before
 * the frame is destroyed, and returns it once run_until_closed comes back. Closing the frame any
 * other way leaves the result empty.
 */
#include "gui/palette_window.hpp"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "gui/app.hpp"
#include "i18n.hpp"

namespace velunda::gui {

namespace {
// FromUTF8 reads the bytes as UTF-8, so translated labels and palette names with non-ASCII
// characters show as written.
wxString text(const std::string& s) { return wxString::FromUTF8(s); }
}  // namespace

PaletteWindow::PaletteWindow(const std::vector<std::string>& names, const std::optional<std::string>& preselected)
    : wxFrame(nullptr, wxID_ANY, "Velunda", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)),
      names_(names) {
  auto* background = new wxPanel(this);
  notebook_ = new wxNotebook(background, wxID_ANY);

  auto* palettes = new wxPanel(notebook_);
  auto* palettes_sizer = new wxBoxSizer(wxVERTICAL);
  palettes_sizer->Add(new wxStaticText(palettes, wxID_ANY, text(_("Select color palette"))), 0, wxALL, 10);
  wxArrayString items;
  for (const std::string& name : names_) items.Add(text(name));
  choice_ = new wxChoice(palettes, wxID_ANY, wxDefaultPosition, wxSize(300, -1), items);
  // The drop-down items were added in the same order as names_, so a position in names_ is also
  // the item's index. A preselected name that is not listed leaves nothing selected.
  if (preselected) {
    auto found = std::find(names_.begin(), names_.end(), *preselected);
    if (found != names_.end()) choice_->SetSelection(static_cast<int>(found - names_.begin()));
  }
  palettes_sizer->Add(choice_, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
  auto* apply_button = new wxButton(palettes, wxID_APPLY, text(_("Apply")));
  apply_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); });
  palettes_sizer->Add(apply_button, 0, wxALL | wxALIGN_RIGHT, 10);
  palettes->SetSizer(palettes_sizer);
  notebook_->AddPage(palettes, text(_("Palettes")));

  auto* help = new wxPanel(notebook_);
  auto* help_sizer = new wxBoxSizer(wxVERTICAL);
  auto* help_text = new wxStaticText(
      help, wxID_ANY,
      text(_("This extension applies nearest colors from chosen color palette to the elements in this document.")));
  // Wrapping at 500 pixels stops the long help sentence from making the fitted frame very wide.
  help_text->Wrap(500);
  help_sizer->Add(help_text, 0, wxALL, 10);
  help_sizer->Add(new wxStaticText(help, wxID_ANY, text(_("More information on our website:"))), 0,
                  wxLEFT | wxRIGHT | wxTOP, 10);
  help_sizer->Add(new wxHyperlinkCtrl(help, wxID_ANY, APPLY_PALETTE_URL, APPLY_PALETTE_URL), 0, wxALL, 10);
  help->SetSizer(help_sizer);
  notebook_->AddPage(help, text(_("Help")));

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(notebook_, 1, wxALL | wxEXPAND, 10);
  background->SetSizer(sizer);
  auto* frame_sizer = new wxBoxSizer(wxVERTICAL);
  frame_sizer->Add(background, 1, wxEXPAND);
  // The frame takes the size that the nested sizers ask for, so its width follows the widest page.
  SetSizerAndFit(frame_sizer);
  Centre();
}

void PaletteWindow::apply() {
  const int selection = choice_->GetSelection();
  // wxNOT_FOUND means nothing is selected. The bounds check keeps chosen_ unset rather than
  // reading past names_.
  if (selection != wxNOT_FOUND && static_cast<std::size_t>(selection) < names_.size()) {
    chosen_ = names_[static_cast<std::size_t>(selection)];
  }
  // The window closes even when nothing was selected, so that Apply gives no palette.
  Close();
}

std::optional<std::string> choose_palette(const std::vector<std::string>& names,
                                          const std::optional<std::string>& preselected) {
  ensure_gui();
  auto* window = new PaletteWindow(names, preselected);
  std::optional<std::string> chosen;
  // The window is gone once the loop ends: its choice is taken as it closes.
  window->Bind(wxEVT_CLOSE_WINDOW, [window, &chosen](wxCloseEvent& event) {
    chosen = window->chosen();
    // Skip lets wx's default close handling destroy the frame after the choice has been copied.
    // Without it the window would not be destroyed.
    event.Skip();
  });
  run_until_closed(window);
  return chosen;
}

}  // namespace velunda::gui
