// The capture of the error stream while a command runs: the process's error
// descriptor points at the null device (so native libraries that write
// straight to it are silenced) and the program's own messages (std::cerr)
// collect in memory; afterwards the real descriptor is put back and the
// collected text written to it in one piece.
#pragma once

#include <sstream>
#include <streambuf>
#include <string>

namespace velunda {

class ErrorStreamCapture {
 public:
  ErrorStreamCapture() = default;
  ~ErrorStreamCapture();
  ErrorStreamCapture(const ErrorStreamCapture&) = delete;
  ErrorStreamCapture& operator=(const ErrorStreamCapture&) = delete;

  // save_stderr(): starts capturing; does nothing when already capturing.
  void save();
  // restore_stderr(): puts the real stream back and writes what was
  // collected. Safe to call more than once.
  void restore();
  bool active() const { return saved_fd_ >= 0; }
  // Writes `text` to the real error stream at once, past the capture: for
  // the few messages a user must read while the command still runs (an
  // address to open). Without a capture it goes to std::cerr.
  void write_through(const std::string& text);
  // The text collected so far.
  std::string text() const { return buffer_.str(); }

 private:
  int saved_fd_ = -1;
  std::ostringstream buffer_;
  std::streambuf* saved_cerr_ = nullptr;
  std::streambuf* saved_clog_ = nullptr;
};

// The process-wide capture used by the entry (save_stderr/restore_stderr).
ErrorStreamCapture& error_stream_capture();
void save_stderr();
void restore_stderr();
// error_stream_capture().write_through(text).
void write_stderr_now(const std::string& text);

}  // namespace velunda
