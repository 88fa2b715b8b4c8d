// print: the printable report of the whole design (the selection is
// ignored), shown in the user's web browser. The page talks to a local
// server (print/server.hpp) while a small window says what is going on;
// when the page is closed the server stops, the window closes and the
// document is written back with the report settings the page stored in its
// metadata.
#pragma once

#include <functional>
#include <string>

#include "extensions/base.hpp"
#include "print/watcher.hpp"

namespace velunda {

class Print : public VelundaExtension {
  VELUNDA_COMMAND(Print)
 public:
  void effect() override;

  // How the page is opened: the user's default browser unless replaced
  // (tests open it in a browser of their own).
  std::function<void(const std::string& url)> open_page;
  WatcherTimeouts timeouts;
  // The information window; without it (or without a display) the command
  // waits for the server alone.
  bool show_window = true;
};

// The environment variable that holds the print server's port while it runs.
inline constexpr const char* PRINT_SERVER_PORT_VARIABLE = "VELUNDA_PRINT_SERVER_PORT";

}  // namespace velunda
