/*
 * Decides when the print server should stop, and runs a thread that checks this on a fixed
 * interval. watcher_stop_reason reads only the server's state accessors, so its answer depends
 * just on that state and `now`. PrintWatcher's thread sleeps on a condition variable that the
 * destructor wakes, so teardown need not wait out a full interval. The thread stops the server at
 * most once and then ends.
 */
#include "print/watcher.hpp"

namespace velunda {

const char* watcher_stop_reason(const PrintServer& server, PrintServer::Clock::time_point now,
                                const WatcherTimeouts& timeouts) {
  if (server.shutdown_requested()) return "shutdown requested";
  if (std::optional<PrintServer::Clock::time_point> since = server.printing_since()) {
    // While the print dialog is open, the ping and transfer rules are skipped entirely: with the
    // default 30 minutes, a page silent for ten minutes in its dialog keeps the server running.
    return now - *since > timeouts.printing_timeout ? "print dialog left open" : nullptr;
  }
  if (std::optional<PrintServer::Clock::time_point> last = server.last_request()) {
    // The page is loading something (its pings may wait behind it), unless
    // nothing moved for so long that the transfer must have died.
    if (server.requests_in_flight() > 0 && now - *last <= timeouts.transfer_timeout) return nullptr;
    return now - *last > timeouts.ping_timeout ? "page stopped pinging" : nullptr;
  }
  return now - server.started_at() > timeouts.connect_timeout ? "browser never connected" : nullptr;
}

PrintWatcher::PrintWatcher(PrintServer& server, WatcherTimeouts timeouts)
    : server_(server), timeouts_(timeouts), thread_([this] { watch(); }) {}

PrintWatcher::~PrintWatcher() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void PrintWatcher::watch() {
  std::unique_lock lock(mutex_);
  while (!ending_) {
    wake_.wait_for(lock, timeouts_.interval, [this] { return ending_; });
    if (ending_) return;
    if (!server_.running()) return;
    if (watcher_stop_reason(server_, PrintServer::Clock::now(), timeouts_) != nullptr) {
      // The lock is released before stop(), which waits for the server thread, so the destructor
      // can set ending_ meanwhile without blocking.
      lock.unlock();
      server_.stop();
      return;
    }
  }
}

}  // namespace velunda
