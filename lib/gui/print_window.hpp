// The small window the print command shows while the report is open in the
// browser: it says what is going on and where the report is served (so the
// address can be opened by hand, above all when the browser could not be
// started), closes itself once the print server has stopped, and its Close
// button stops the server.
#pragma once

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <functional>
#include <optional>
#include <string>

namespace velunda::gui {

class PrintInfoWindow : public wxFrame {
 public:
  // `server_stopped` is asked every 250 ms; `stop_server` runs when the
  // user closes the window. `url` is the report's address (none shown when
  // empty); `browser_error` says why the browser could not be started.
  PrintInfoWindow(wxWindow* parent, std::function<bool()> server_stopped, std::function<void()> stop_server,
                  std::string url = {}, std::optional<std::string> browser_error = {});

  // The message as shown (before wrapping).
  static std::string message_text(bool browser_started = true);
  wxStaticText& message() { return *message_; }
  // The read-only field with the address, null without one.
  wxTextCtrl* address() { return address_; }

 private:
  void rewrap();

  std::function<bool()> server_stopped_;
  std::function<void()> stop_server_;
  std::string text_;
  wxStaticText* message_;
  wxTextCtrl* address_ = nullptr;
  wxTimer timer_;
};

}  // namespace velunda::gui
