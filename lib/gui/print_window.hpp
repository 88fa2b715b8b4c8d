// The small window the print command shows while the report is open in the
// browser: it says what is going on, closes itself once the print server
// has stopped, and its Close button stops the server.
#pragma once

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <functional>
#include <string>

namespace velunda::gui {

class PrintInfoWindow : public wxFrame {
 public:
  // `server_stopped` is asked every 250 ms; `stop_server` runs when the
  // user closes the window.
  PrintInfoWindow(wxWindow* parent, std::function<bool()> server_stopped, std::function<void()> stop_server);

  // The message as shown (before wrapping).
  static std::string message_text();
  wxStaticText& message() { return *message_; }

 private:
  void rewrap();

  std::function<bool()> server_stopped_;
  std::function<void()> stop_server_;
  wxStaticText* message_;
  wxTimer timer_;
};

}  // namespace velunda::gui
