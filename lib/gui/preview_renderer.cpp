/*
 * Renders previews on one worker thread, which is started by the first update(). Each update()
 * raises the request count, stops the current rendering and wakes the worker. Results come back to
 * the window thread through call_after. A result is dropped when a newer request exists or the
 * renderer is gone.
 */
#include "gui/preview_renderer.hpp"

#include <exception>

#include "debug/logging.hpp"
#include "exceptions.hpp"
#include "gui/app.hpp"
#include "i18n.hpp"

namespace velunda::gui {

PreviewRenderer::PreviewRenderer(RenderHook render, CompletionHook done, FailureHook failed)
    : render_(std::move(render)), done_(std::move(done)), failed_(std::move(failed)) {}

PreviewRenderer::~PreviewRenderer() {
  {
    // Marking the delivery dead first makes callbacks already queued on the window thread skip
    // their hooks once the renderer is being destroyed.
    std::lock_guard lock(delivery_->mutex);
    delivery_->alive = false;
  }
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    // quit_ ends the loop and stop_event_ asks a rendering in progress to stop, so join() does not
    // wait for a whole rendering.
    stop_event_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void PreviewRenderer::update() {
  {
    std::lock_guard lock(mutex_);
    if (!worker_.joinable()) worker_ = std::thread([this] { loop(); });
    // Several updates during one rendering collapse into one: the worker reads only the latest
    // count. For example, requests 4 and 5 arriving while 3 renders lead to one rendering, for 5.
    ++requests_;
    {
      std::lock_guard delivery_lock(delivery_->mutex);
      delivery_->newest_request = requests_;
    }
    stop_event_ = true;
    refresh_ = true;
  }
  wake_.notify_all();
}

void PreviewRenderer::stop() {
  std::lock_guard lock(mutex_);
  // Unlike update(), refresh_ is not set, so the worker waits after the stopped rendering instead
  // of starting again.
  stop_event_ = true;
}

void PreviewRenderer::loop() {
  set_thread_stop_event(&stop_event_);
  while (true) {
    std::uint64_t request = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return refresh_ || quit_; });
      if (quit_) break;
      refresh_ = false;
      // The flag is cleared before rendering; left set by update(), it would stop the new
      // rendering at once.
      stop_event_ = false;
      request = requests_;
    }
    // Delivered on the window thread only if no newer request came since.
    auto deliver = [delivery = delivery_, request](std::function<void()> call) {
      call_after([delivery, request, call = std::move(call)] {
        {
          std::lock_guard lock(delivery->mutex);
          // Worker renders request 3, user edits and newest_request becomes 4: the result of 3 is
          // dropped.
          if (!delivery->alive || delivery->newest_request != request) return;
        }
        call();
      });
    };
    busy_ = true;
    try {
      std::optional<StitchPlan> plan = render_();
      if (plan && done_) {
        // The plan lives in a shared_ptr, so the queued callback carries a pointer rather than the
        // plan.
        auto shared = std::make_shared<StitchPlan>(std::move(*plan));
        deliver([done = done_, shared] { done(std::move(*shared)); });
      }
      ++finished_;
    } catch (const ExitThread&) {
      std::lock_guard lock(mutex_);
      stop_event_ = false;
    } catch (const VelundaException& error) {
      ++finished_;
      if (failed_) deliver([failed = failed_, message = std::string(error.what())] { failed(message); });
    } catch (const std::exception& error) {
      ++finished_;
      debug::log(debug::Level::error, "velunda", "preview_renderer.cpp:loop", std::string("preview rendering failed: ") + error.what());
      if (failed_) deliver([failed = failed_, message = std::string(error.what())] { failed(message); });
    }
    busy_ = false;
  }
  set_thread_stop_event(nullptr);
}

}  // namespace velunda::gui
