/*
 * Opens the lettering window on one lettering group: the selected one, or a new group created in
 * the current layer when none is selected. More than one selected group ends the command with a
 * message. The panel reads collapse and minimum stitch lengths from the document's metadata
 * (defaults 3.0 and 0.1 mm), lists the bundled and the installed fonts, and takes the page colour
 * as its background. Its applied callback marks the outcome that run_window_command receives.
 */
#include "extensions/lettering.hpp"

#include "gui/colors.hpp"
#include "gui/lettering/lettering_panel.hpp"
#include "gui/message_window.hpp"
#include "gui/split_simulator_window.hpp"
#include "gui/window_command.hpp"
#include "i18n.hpp"
#include "lettering/lettering_settings.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "threads/thread_color.hpp"

namespace velunda {

// The option is accepted only so that parsing does not fail; it stays hidden from the user.
Lettering::Lettering() {
  // Inkscape's menu entry passes it; the command has no use for it.
  arg_parser.add_boolean("trim", false).hidden();
}

void Lettering::effect() {
  host::Element group;
  const std::vector<host::Element> groups = selected_lettering_groups(*document);
  if (groups.size() > 1) {
    gui::show_abort_message(_("Please select only one block of text."), std::string(gui::LETTERING_URL));
    // Output is skipped before exiting, so the document is not written back.
    skip_output();
    throw SystemExit(1);
  }
  group = groups.empty() ? create_lettering_group(get_current_layer()) : groups.front();

  VelundaMetadata metadata = get_velunda_metadata();
  gui::LetteringPanel::Setup setup;
  setup.group = group;
  setup.collapse_len_mm = metadata.get<double>("collapse_len_mm", 3.0);
  setup.min_stitch_len_mm = metadata.get<double>("min_stitch_len_mm", 0.1);
  gui::WindowOutcome outcome;
  // The callback writes into outcome by reference, so outcome must live until run_window_command
  // returns, as it does here.
  setup.applied = [&outcome] { outcome.applied = true; };

  const wxColour background = gui::to_wx_colour(get_pagecolor(document->named_view()), *wxWHITE);
  gui::run_window_command(
      *this,
      [&]() -> wxTopLevelWindow* {
        return new gui::SplitSimulatorWindow(
            nullptr, _("Velunda Lettering"),
            [&](wxWindow* parent, gui::SimulatorPanel* simulator) -> wxWindow* {
              // Bundled fonts come first and installed fonts are appended after them.
              auto fonts = lettering::get_font_list(false);
              for (auto& installed : lettering::get_installed_font_list()) fonts.push_back(std::move(installed));
              return new gui::LetteringPanel(parent, simulator, setup, std::move(fonts));
            },
            1.0, background);
      },
      outcome);
}

}  // namespace velunda
