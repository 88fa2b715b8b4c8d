/*
 * Starts the toolkit, blocks until the built window closes, then cancels the command's output
 * unless outcome.applied was set.
 */
#include "gui/window_command.hpp"

#include <wx/toplevel.h>

#include "gui/app.hpp"

namespace velunda::gui {

void run_window_command(host::EffectExtension& command, const std::function<wxTopLevelWindow*()>& make,
                        const WindowOutcome& outcome) {
  ensure_gui();
  wxTopLevelWindow* window = make();
  run_until_closed(window);
  if (!outcome.applied) command.skip_output();
}

}  // namespace velunda::gui
