// The program's failure types and the cooperative stop flag of worker threads.
#pragma once

#include <atomic>
#include <stdexcept>
#include <string>

namespace velunda {

// A failure whose message is meant for the user; the entry shows the
// message alone and exits with status 0.
class VelundaException : public std::runtime_error {
 public:
  explicit VelundaException(const std::string& message) : std::runtime_error(message) {}
};

class FontError : public VelundaException {
 public:
  using VelundaException::VelundaException;
};

// Raised by check_stop_flag() on a worker thread whose stop event is set;
// the thread's top level catches it and ends quietly.
class ExitThread : public VelundaException {
 public:
  ExitThread() : VelundaException("exiting thread") {}
};

// A usage error inside a command (missing file, bad option value): the entry
// writes the message and exits with status 1.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// Ends the process from inside a command with the given status, after the
// captured messages were flushed; standard output is not written by the
// host loop.
class SystemExit : public std::exception {
 public:
  explicit SystemExit(int status) : status_(status) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return "exit"; }

 private:
  int status_;
};

// The stop event of the current thread. A worker thread installs its own
// event; the main thread has none, so check_stop_flag() does nothing there.
void set_thread_stop_event(const std::atomic<bool>* event);
const std::atomic<bool>* thread_stop_event();

// Raises ExitThread when the current thread's stop event is set.
void check_stop_flag();

}  // namespace velunda
