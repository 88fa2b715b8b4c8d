// Opening a page in the user's default web browser.
#pragma once

#include <string>

namespace velunda {

// Starts `launcher` (by default the desktop's "xdg-open") with the URL as
// its only argument, without a shell: the URL is never read as a command.
// The launcher's output is discarded and it is not waited for (a reaper
// thread collects it). The child gets the environment of child_environment.
// Throws VelundaException when the launcher cannot be started.
void open_in_browser(const std::string& url, const std::string& launcher = "xdg-open");

}  // namespace velunda
