// The window layer's process-wide part: starting the toolkit once per
// process, running an event loop until a window is gone, and deferred and
// timed calls onto the window thread.
//
// Only the main thread touches windows. Work done elsewhere comes back with
// call_after(), which any thread may call.
#pragma once

#include <functional>

class wxWindow;
class wxTopLevelWindow;

namespace velunda::gui {

// Starts the toolkit on the calling (main) thread if it is not running yet.
// Throws VelundaException when no window can be opened (no display).
void ensure_gui();
// Whether the toolkit runs.
bool gui_started();

// Shows `window` and runs the event loop until it is destroyed.
void run_until_closed(wxTopLevelWindow* window);

// Runs `call` on the window thread from the event loop, soon. Safe from any
// thread; calls queued before the toolkit runs are lost.
void call_after(std::function<void()> call);

// Runs `call` on the window thread once, `milliseconds` from now, unless
// `owner` (when given) has been destroyed by then.
void call_later(wxWindow* owner, int milliseconds, std::function<void()> call);

// Handles pending events for about `milliseconds` (tests and benchmarks
// drive windows with it).
void process_events(int milliseconds = 0);

}  // namespace velunda::gui
