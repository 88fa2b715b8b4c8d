/*
 * Builds a parameter model from the command's nodes and runs a split simulator window with a
 * settings panel in it. run_window_command receives the window factory and the outcome. The
 * outcome's applied flag is filled in when the window itself is destroyed.
 */
#include "extensions/params.hpp"

#include "gui/colors.hpp"
#include "gui/params/params_model.hpp"
#include "gui/params/params_window.hpp"
#include "gui/split_simulator_window.hpp"
#include "gui/window_command.hpp"
#include "i18n.hpp"

namespace velunda {

void Params::effect() {
  gui::ParamsModel model(get_nodes());
  // With nothing to edit, the error is shown and skip_output keeps the document from being written
  // back.
  if (model.empty()) {
    no_elements_error();
    skip_output();
    return;
  }
  VelundaMetadata metadata = get_velunda_metadata();
  gui::SettingsPanelOptions options;
  // Read without storing the defaults: an Apply without edits must leave
  // the document as it was.
  if (metadata.contains("collapse_len_mm")) options.collapse_len_mm = metadata.get<double>("collapse_len_mm", 3.0);
  if (metadata.contains("min_stitch_len_mm"))
    options.min_stitch_len_mm = metadata.get<double>("min_stitch_len_mm", 0.1);
  const std::string page_color = get_pagecolor(document->named_view());

  gui::WindowOutcome outcome;
  // The panel pointer is shared by the panel factory and the shutdown callback; the callback
  // checks for null because the pointer is set only when the factory runs.
  gui::SettingsPanel* panel = nullptr;
  gui::run_window_command(
      *this,
      [&]() -> wxTopLevelWindow* {
        const wxColour background = gui::to_wx_colour(page_color, *wxWHITE);
        auto* window = new gui::SplitSimulatorWindow(
            nullptr, _("Embroidery Params"),
            [&](wxWindow* parent, gui::SimulatorPanel* simulator) -> wxWindow* {
              panel = new gui::SettingsPanel(parent, simulator, model, options);
              return panel;
            },
            gui::DEFAULT_TARGET_DURATION, background,
            [&panel] {
              if (panel != nullptr) panel->shutdown_preview();
            });
        // Destroy events of child windows also reach this handler, so only the window's own
        // destruction records applied. Skip lets the event continue to other handlers.
        window->Bind(wxEVT_DESTROY, [&outcome, window](wxWindowDestroyEvent& event) {
          event.Skip();
          if (event.GetEventObject() == window) outcome.applied = window->applied();
        });
        return window;
      },
      outcome);
}

}  // namespace velunda
