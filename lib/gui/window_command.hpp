// What every command that opens a window shares: the window runs on the
// main thread's event loop until it is closed, and the document is written
// to standard output only when the user applied.
#pragma once

#include <functional>

#include "host/effect.hpp"

class wxTopLevelWindow;

namespace velunda::gui {

// Whether the user applied the window's settings. The window sets it in its
// apply action before it closes.
struct WindowOutcome {
  bool applied = false;
};

// Starts the toolkit, builds the window with `make` (on the main thread),
// runs it until it is closed and, unless `outcome.applied`, ends the
// command without writing the document. A window that only shows things
// passes an outcome that is never applied.
void run_window_command(host::EffectExtension& command, const std::function<wxTopLevelWindow*()>& make,
                        const WindowOutcome& outcome);

}  // namespace velunda::gui
