// PreviewRenderer: the one background worker of a dialog with a live stitch
// preview. update() asks for a new rendering; a rendering in progress is
// stopped at its next check_stop_flag() and the newest request is rendered
// instead. Finished plans reach the window thread through call_after(), and
// only the plan of the newest request is handed on.
//
// The render hook runs on the worker and must not touch windows; the
// completion and failure hooks run on the window thread. Destroying the
// renderer stops the worker, waits for it to leave the render hook (which
// polls check_stop_flag()) and drops results still on their way.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "stitch_plan/stitch_plan.hpp"

namespace velunda::gui {

class PreviewRenderer {
 public:
  // Absent: nothing to show (for instance nothing selected).
  using RenderHook = std::function<std::optional<StitchPlan>()>;
  using CompletionHook = std::function<void(StitchPlan)>;
  // The message of a failed rendering (a VelundaException's text, or the
  // description of an unexpected failure).
  using FailureHook = std::function<void(const std::string&)>;

  PreviewRenderer(RenderHook render, CompletionHook done, FailureHook failed = {});
  ~PreviewRenderer();
  PreviewRenderer(const PreviewRenderer&) = delete;
  PreviewRenderer& operator=(const PreviewRenderer&) = delete;

  // Requests a new rendering (window thread).
  void update();
  // Stops a rendering in progress without starting another.
  void stop();
  // Whether the worker is inside the render hook.
  bool busy() const { return busy_; }
  // The number of renderings the worker finished (with a plan, nothing or a
  // failure) and that were not stopped.
  std::uint64_t finished_renderings() const { return finished_; }

 private:
  // Shared with deferred calls, which may run after the renderer is gone.
  struct Delivery {
    std::mutex mutex;
    bool alive = true;
    std::uint64_t newest_request = 0;
  };

  void loop();

  RenderHook render_;
  CompletionHook done_;
  FailureHook failed_;
  std::shared_ptr<Delivery> delivery_ = std::make_shared<Delivery>();

  std::mutex mutex_;
  std::condition_variable wake_;
  bool refresh_ = false;
  bool quit_ = false;
  std::uint64_t requests_ = 0;
  std::atomic<bool> stop_event_{false};
  std::atomic<bool> busy_{false};
  std::atomic<std::uint64_t> finished_{0};
  std::thread worker_;
};

}  // namespace velunda::gui
