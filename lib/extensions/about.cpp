/*
 * Opens the About window through the shared window runner; the outcome it fills is not read
 * afterwards.
 */
#include "extensions/about.hpp"

#include "gui/about_window.hpp"
#include "gui/window_command.hpp"

namespace velunda {

void About::effect() {
  gui::WindowOutcome outcome;
  gui::run_window_command(*this, [] { return new gui::AboutWindow(); }, outcome);
}

}  // namespace velunda
