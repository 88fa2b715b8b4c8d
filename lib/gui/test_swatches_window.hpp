// The "Generate Swatches" window: which parameter to step, from what value,
// by how much, and the size and spacing of the grid; Apply hands the
// settings to the command, which makes the copies.
#pragma once

#include <wx/frame.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "elements/param.hpp"

class wxComboBox;
class wxNotebook;
class wxSpinCtrl;
class wxSpinCtrlDouble;
class wxStaticText;

namespace velunda::gui {

inline constexpr const char* TEST_SWATCHES_URL = "https://velunda.org/docs/edit/#test-swatches";

// What the window's fields hold.
struct SwatchSettings {
  std::string parameter;  // the drop-down's text: a choice label or a typed name
  double start_value = 2.5;
  double step = 0.5;
  int columns = 1;
  int rows = 1;
  double spacing = 5.0;
};

class TestSwatchesWindow : public wxFrame {
 public:
  // `apply` makes the swatches; it returns a message for the user when it
  // refused the settings (the window then stays open), nothing when done.
  using ApplyFunction = std::function<std::optional<std::string>(const SwatchSettings&)>;

  TestSwatchesWindow(wxWindow* parent, const std::vector<ParamOption>& choices, ApplyFunction apply);

  // The fields' current values.
  SwatchSettings settings() const;
  // Runs what the Apply button runs.
  void apply();

  wxNotebook& notebook() { return *notebook_; }
  wxComboBox& parameter_field() { return *parameter_; }
  wxSpinCtrlDouble& start_field() { return *start_; }
  wxSpinCtrlDouble& step_field() { return *step_; }
  wxSpinCtrl& columns_field() { return *columns_; }
  wxSpinCtrl& rows_field() { return *rows_; }
  wxSpinCtrlDouble& spacing_field() { return *spacing_; }
  // The message of the last refused Apply (empty when none).
  std::string warning() const;

 private:
  ApplyFunction apply_;
  wxNotebook* notebook_;
  wxComboBox* parameter_;
  wxSpinCtrlDouble* start_;
  wxSpinCtrlDouble* step_;
  wxSpinCtrl* columns_;
  wxSpinCtrl* rows_;
  wxSpinCtrlDouble* spacing_;
  wxStaticText* warning_;
};

}  // namespace velunda::gui
