/*
 * Starts the wx toolkit once per process and offers four ways to use it: a nested event loop that
 * runs until one window is destroyed, a queued call, a one-shot timed call tied to an owner
 * window, and a timed pump that drives windows without a running loop. ensure_gui must succeed
 * before any window is made, and call_after does nothing until an app object exists.
 */
#include "gui/app.hpp"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <chrono>
#include <thread>

#include "exceptions.hpp"
#include "i18n.hpp"

namespace velunda::gui {

namespace {

class VelundaApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

bool started = false;

// A one-shot timer that forgets its call when its owner window is gone.
class DelayedCall : public wxTimer {
 public:
  DelayedCall(wxWindow* owner, std::function<void()> call)
      : owned_(owner != nullptr), owner_(owner), call_(std::move(call)) {}
  void Notify() override {
    // The call is moved out first so it outlives the timer's deferred deletion. An unowned timer
    // always counts as alive; an owned one counts as alive only until the weak reference is
    // cleared by the window's destruction.
    auto call = std::move(call_);
    bool alive = !owned_ || owner_ != nullptr;
    wxTheApp->ScheduleForDestruction(this);
    if (alive && call) call();
  }

 private:
  bool owned_;
  wxWeakRef<wxWindow> owner_;
  std::function<void()> call_;
};

}  // namespace

void ensure_gui() {
  if (started) return;
  // An app object installed earlier is kept. The flag is set only after startup succeeds, so a
  // failed start can be tried again.
  if (wxTheApp == nullptr) wxApp::SetInstance(new VelundaApp);
  static int argc = 1;
  static char name[] = "velunda";
  static char* argv[] = {name, nullptr};
  if (!wxEntryStart(argc, argv)) {
    throw VelundaException(_("Velunda could not open a window: no display is available."));
  }
  wxTheApp->CallOnInit();
  // Windows are closed one by one; the command decides when the process ends.
  wxTheApp->SetExitOnFrameDelete(false);
  started = true;
}

bool gui_started() { return started; }

void run_until_closed(wxTopLevelWindow* window) {
  ensure_gui();
  wxGUIEventLoop loop;
  wxEventLoopActivator activate(&loop);
  // Destroy events of child windows also reach this handler, so only the watched window ends the
  // loop. Skip lets other handlers see the event as well.
  window->Bind(wxEVT_DESTROY, [&loop, window](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == window && loop.IsRunning()) loop.ScheduleExit();
  });
  if (!window->IsShown()) window->Show();
  loop.Run();
  // Let windows scheduled for deletion go before the caller continues.
  while (wxTheApp->Pending()) wxTheApp->Dispatch();
  wxTheApp->ProcessIdle();
}

void call_after(std::function<void()> call) {
  if (wxTheApp == nullptr) return;
  wxTheApp->CallAfter([call = std::move(call)] { call(); });
}

void call_later(wxWindow* owner, int milliseconds, std::function<void()> call) {
  auto* timer = new DelayedCall(owner, std::move(call));
  timer->StartOnce(milliseconds);
}

void process_events(int milliseconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  wxEventLoopBase* active = wxEventLoopBase::GetActive();
  std::unique_ptr<wxGUIEventLoop> own;
  std::unique_ptr<wxEventLoopActivator> activate;
  if (active == nullptr) {
    own = std::make_unique<wxGUIEventLoop>();
    activate = std::make_unique<wxEventLoopActivator>(own.get());
    active = own.get();
  }
  // The do-while makes even a zero duration do one full pass of dispatch, pending-event and idle
  // processing.
  do {
    while (active->Pending()) active->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (true);
}

}  // namespace velunda::gui
