/*
 * Stores each thread's stop-event pointer and, when polled, turns a set event into an ExitThread
 * throw that ends the worker.
 */
#include "exceptions.hpp"

#include "debug/logging.hpp"

namespace velunda {

namespace {
// Null until set_thread_stop_event runs on this thread, so polling is a no-op there.
thread_local const std::atomic<bool>* current_stop_event = nullptr;
}

void set_thread_stop_event(const std::atomic<bool>* event) { current_stop_event = event; }

const std::atomic<bool>* thread_stop_event() { return current_stop_event; }

void check_stop_flag() {
  if (current_stop_event != nullptr && current_stop_event->load(std::memory_order_relaxed)) {
    debug::log(debug::Level::debug, "velunda.debug", "check_stop_flag", "exiting thread");
    throw ExitThread();
  }
}

}  // namespace velunda
