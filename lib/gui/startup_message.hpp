// The entry's own message box, shown in packaged mode when the program is
// started without arguments.
#pragma once

#include <string>

namespace velunda::gui {

// A modal error box titled "Velunda" with an OK button. False when no
// window can be shown (the caller writes the text to the error stream).
bool show_startup_error(const std::string& message);

}  // namespace velunda::gui
