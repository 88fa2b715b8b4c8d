// The "Element Info" window: a table of facts about the selected elements
// (rows made by the element_info command) and a help page.
#pragma once

#include <wx/frame.h>
#include <wx/listctrl.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velunda::gui {

inline constexpr const char* ELEMENT_INFO_URL = "https://velunda.org/docs/troubleshoot/#element-info";

// One row. A headline carries a colour instead of a text value; a row with
// everything empty is a blank separator.
struct ListItem {
  std::string name{};
  std::string value{};
  std::optional<std::array<double, 3>> color{};
  bool headline = false;
  bool warning = false;
};

class ElementInfoWindow : public wxFrame {
 public:
  ElementInfoWindow(wxWindow* parent, const std::vector<ListItem>& items);
  wxListCtrl& list() { return *list_; }

 private:
  wxListCtrl* list_;
};

}  // namespace velunda::gui
