// The palette choice window of apply_palette: a drop-down of the installed
// palettes with an Apply button, and a help page.
#pragma once

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/notebook.h>

#include <optional>
#include <string>
#include <vector>

namespace velunda::gui {

inline constexpr const char* APPLY_PALETTE_URL = "https://velunda.org/docs/thread-color/#apply-palette";

class PaletteWindow : public wxFrame {
 public:
  // `preselected` is chosen in the list when it is one of `names`.
  PaletteWindow(const std::vector<std::string>& names, const std::optional<std::string>& preselected);

  wxNotebook& notebook() { return *notebook_; }
  wxChoice& choice() { return *choice_; }
  // The palette applied, once "Apply" was pressed with one selected.
  const std::optional<std::string>& chosen() const { return chosen_; }
  // What the Apply button does.
  void apply();

 private:
  wxNotebook* notebook_ = nullptr;
  wxChoice* choice_ = nullptr;
  std::vector<std::string> names_;
  std::optional<std::string> chosen_;
};

// Shows the window and waits until it is closed; the palette the user
// applied, or nothing when the window was closed otherwise. Throws
// VelundaException when no window can be opened.
std::optional<std::string> choose_palette(const std::vector<std::string>& names,
                                          const std::optional<std::string>& preselected);

}  // namespace velunda::gui
