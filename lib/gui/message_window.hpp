// The message window that commands show instead of an error-stream message
// when they cannot run: a text and, optionally, a link to the online
// documentation. The command waits until the user closes it.
#pragma once

#include <wx/dialog.h>

#include <optional>
#include <string>

namespace velunda::gui {

class AbortMessageWindow : public wxDialog {
 public:
  AbortMessageWindow(wxWindow* parent, const std::string& message, const std::optional<std::string>& url);
};

// Shows the window and waits until it is closed. Without a display the
// message goes to the error stream instead.
void show_abort_message(const std::string& message, const std::optional<std::string>& url = std::nullopt);

}  // namespace velunda::gui
