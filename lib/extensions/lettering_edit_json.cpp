/*
 * Adds a temporary layer at the document root as the preview surface, gives it the root's
 * correction transform, and runs the font description editor in a split simulator window. After
 * the window closes the layer is removed again, so the document goes back as it came.
 */
#include "extensions/lettering_edit_json.hpp"

#include "gui/colors.hpp"
#include "gui/edit_json/edit_json_panel.hpp"
#include "gui/split_simulator_window.hpp"
#include "gui/window_command.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "threads/thread_color.hpp"

namespace velunda {

void LetteringEditJson::effect() {
  register_velunda_namespace();
  // The layer is a direct child of the root, so the editor works outside any user layer.
  host::Element layer = svg().add_child("svg:g");
  layer.set("inkscape:groupmode", "layer");
  // An empty transform is not written, which leaves the layer without a transform attribute.
  const std::string transform = get_correction_transform(layer, true);
  if (!transform.empty()) layer.set("transform", transform);

  VelundaMetadata metadata = get_velunda_metadata();
  gui::LetteringEditJsonPanel::Setup setup;
  setup.layer = layer;
  setup.collapse_len_mm = metadata.get<double>("collapse_len_mm", 3.0);
  setup.min_stitch_len_mm = metadata.get<double>("min_stitch_len_mm", 0.1);
  const wxColour background = gui::to_wx_colour(get_pagecolor(document->named_view()), *wxWHITE);
  // The font file is the result; the document goes back as it came.
  gui::WindowOutcome outcome;
  gui::run_window_command(
      *this,
      [&]() -> wxTopLevelWindow* {
        return new gui::SplitSimulatorWindow(
            nullptr, _("Velunda Edit JSON"),
            [&](wxWindow* parent, gui::SimulatorPanel* simulator) -> wxWindow* {
              return new gui::LetteringEditJsonPanel(parent, simulator, setup,
                                                     lettering::get_font_list(false));
            },
            1.0, background);
      },
      outcome);
  // The layer is removed whether or not the editor applied anything.
  layer.remove();
}

}  // namespace velunda
