/*
 * Builds the window program's command table, one entry per window command type, and connects the
 * entry's window questions to the GUI: the startup error display, the document-update question,
 * and whether windows can be shown. install_windows installs the commands before the questions.
 */
#include "extensions/window_commands.hpp"

#include "extensions/about.hpp"
#include "extensions/apply_palette.hpp"
#include "extensions/element_info.hpp"
#include "extensions/entry.hpp"
#include "extensions/lettering.hpp"
#include "extensions/lettering_edit_json.hpp"
#include "extensions/lettering_font_sample.hpp"
#include "extensions/params.hpp"
#include "extensions/preferences.hpp"
#include "extensions/print.hpp"
#include "extensions/satin_multicolor.hpp"
#include "extensions/simulator.hpp"
#include "extensions/tartan.hpp"
#include "extensions/test_swatches.hpp"
#include "exceptions.hpp"
#include "gui/app.hpp"
#include "gui/startup_message.hpp"
#include "gui/update_request.hpp"

namespace velunda {

std::vector<CommandEntry> window_command_entries() {
  return {
      command_entry<About>(),           command_entry<ApplyPalette>(),
      command_entry<ElementInfo>(),     command_entry<Lettering>(),
      command_entry<LetteringEditJson>(), command_entry<LetteringFontSample>(),
      command_entry<Params>(),          command_entry<Preferences>(),
      command_entry<Print>(),           command_entry<SatinMulticolor>(),
      command_entry<Simulator>(),       command_entry<Tartan>(),
      command_entry<TestSwatches>(),
  };
}

void install_windows() {
  install_window_commands(window_command_entries());
  WindowQuestions questions;
  questions.show_startup_error = gui::show_startup_error;
  questions.ask_for_document_update = gui::ask_for_document_update;
  // Windows can be shown when ensure_gui returns; a VelundaException gives false, while any other
  // exception is not caught here.
  questions.can_show_windows = [] {
    try {
      gui::ensure_gui();
      return true;
    } catch (const VelundaException&) {
      return false;
    }
  };
  install_window_questions(questions);
}

}  // namespace velunda
