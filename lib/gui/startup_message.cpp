/*
 * Shows a modal error box once the GUI can be started, and returns false when ensure_gui throws a
 * VelundaException.
 */
#include "gui/startup_message.hpp"

#include "exceptions.hpp"
#include "gui/app.hpp"
#include "gui/message_box.hpp"

namespace velunda::gui {

bool show_startup_error(const std::string& message) {
  try {
    ensure_gui();
  } catch (const VelundaException&) {
    return false;
  }
  show_error(nullptr, message, "Velunda");
  return true;
}

}  // namespace velunda::gui
