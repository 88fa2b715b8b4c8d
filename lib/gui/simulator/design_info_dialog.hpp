// DesignInfoDialog: "Design Info", the loaded plan's dimensions and counts.
#pragma once

#include <wx/dialog.h>
#include <wx/stattext.h>

#include <array>

#include "gui/simulator/simulation.hpp"

namespace velunda::gui {

class DesignInfoDialog : public wxDialog {
 public:
  explicit DesignInfoDialog(wxWindow* parent);
  void update(const Simulation& simulation);
  // The value texts in the order of the rows.
  wxString value(int row) const { return values_[static_cast<std::size_t>(row)]->GetLabel(); }

 private:
  std::array<wxStaticText*, 6> values_{};
};

}  // namespace velunda::gui
