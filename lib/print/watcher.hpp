// The watcher of the print server: a thread that stops the server once the
// report page is gone. The page pings the server every second; when it asks
// for shutdown, stops pinging (and loads nothing), or never comes at all,
// the server stops and the print command can write the document back and
// end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "print/server.hpp"

namespace velunda {

struct WatcherTimeouts {
  // How often the watcher looks.
  std::chrono::milliseconds interval{1000};
  // Silence after the page's last request that means the page is closed.
  std::chrono::milliseconds ping_timeout{3000};
  // How long a request being answered keeps the page counted as open
  // without any other request beginning or ending.
  std::chrono::milliseconds transfer_timeout{60000};
  // How long a browser may take to open the page at all.
  std::chrono::milliseconds connect_timeout{60000};
  // The same when the browser could not be started and no window shows
  // the address: only someone reading the message can still come.
  std::chrono::milliseconds unopened_connect_timeout{20000};
  // How long the page's print dialog may stay open without a request.
  std::chrono::milliseconds printing_timeout{std::chrono::minutes(30)};
};

// Why the watcher stops the server at time `now`, or nullptr while the
// server should keep running.
const char* watcher_stop_reason(const PrintServer& server, PrintServer::Clock::time_point now,
                                const WatcherTimeouts& timeouts);

class PrintWatcher {
 public:
  // Starts watching a server that has been started.
  PrintWatcher(PrintServer& server, WatcherTimeouts timeouts = {});
  // Ends the watch (without stopping the server).
  ~PrintWatcher();
  PrintWatcher(const PrintWatcher&) = delete;
  PrintWatcher& operator=(const PrintWatcher&) = delete;

 private:
  void watch();

  PrintServer& server_;
  WatcherTimeouts timeouts_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace velunda
