/*
 * Shows a two-column grid of translated labels and value texts, which update() refills from a
 * Simulation's counts.
 */
#include "gui/simulator/design_info_dialog.hpp"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <cstdio>

#include "i18n.hpp"

namespace velunda::gui {

DesignInfoDialog::DesignInfoDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(_("Design Info")), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxFRAME_FLOAT_ON_PARENT) {
  // Two columns, with a 6 px gap between rows and 20 px between columns.
  auto* grid = new wxFlexGridSizer(2, 6, 20);
  // N_ only marks the names for translation; they are translated when the labels are made. There
  // is one name for each of the six value slots, which sets the loop count.
  const char* names[] = {N_("Design dimensions (mm)"), N_("# Stitches"), N_("# Color Changes"),
                         N_("# Jumps"),                N_("# Trims"),    N_("# Stops")};
  for (std::size_t i = 0; i < values_.size(); ++i) {
    grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(_(names[i]))), 0, wxALIGN_CENTER_VERTICAL);
    values_[i] = new wxStaticText(this, wxID_ANY, "0");
    grid->Add(values_[i], 0, wxALIGN_CENTER_VERTICAL);
  }
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(grid, 1, wxALL | wxEXPAND, 15);
  SetSizerAndFit(outer);
}

void DesignInfoDialog::update(const Simulation& simulation) {
  const DesignCounts& counts = simulation.counts();
  char dimensions[64];
  std::snprintf(dimensions, sizeof dimensions, "%.2f x %.2f", counts.width_mm, counts.height_mm);
  values_[0]->SetLabel(dimensions);
  values_[1]->SetLabel(wxString::Format("%zu", counts.stitches));
  values_[2]->SetLabel(wxString::Format("%zu", counts.color_changes));
  values_[3]->SetLabel(wxString::Format("%zu", counts.jumps));
  values_[4]->SetLabel(wxString::Format("%zu", counts.trims));
  values_[5]->SetLabel(wxString::Format("%zu", counts.stops));
  // A new layout and Fit let the dialog grow when the numbers become longer.
  Layout();
  Fit();
}

}  // namespace velunda::gui
