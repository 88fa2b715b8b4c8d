// Opening a page in the user's default web browser.
#pragma once

#include <chrono>
#include <string>

namespace velunda {

// Starts `launcher` (by default the desktop's "xdg-open") with the URL as
// its only argument, without a shell: the URL is never read as a command.
// The launcher's output is discarded. The child gets the environment of
// child_environment. A launcher that ends with a failure status within
// `grace` could not open a browser (xdg-open without a desktop, say); one
// still running then is left to a reaper thread.
// Throws VelundaException, with the address to open by hand, when the
// launcher cannot be started or fails within the grace time.
void open_in_browser(const std::string& url, const std::string& launcher = "xdg-open",
                     std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

}  // namespace velunda
