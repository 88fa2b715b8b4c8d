/*
 * Silences the process's error descriptor by pointing it at the null device, and collects
 * std::cerr and std::clog output in memory while a capture is active. restore undoes both steps
 * and then writes the collected text to the real descriptor. A capture is active exactly while
 * saved_fd_ holds a duplicate of descriptor 2. The free functions all go through one
 * function-local static instance.
 */
#include "extensions/error_capture.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace velunda {

// Restoring here means a capture still open when the object is destroyed puts the real stream back
// and writes out its text.
ErrorStreamCapture::~ErrorStreamCapture() { restore(); }

void ErrorStreamCapture::save() {
  if (active()) return;
  // Pending output is flushed to the real descriptor first; otherwise it would reach the null
  // device after the swap.
  std::fflush(stderr);
  std::cerr.flush();
  // Taking the duplicate at 3 or above keeps it off descriptors 0 to 2, and close-on-exec keeps
  // child processes from inheriting it.
  saved_fd_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  // On failure nothing is changed, and active() stays false.
  if (saved_fd_ < 0) return;
  int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // If the null device cannot be opened, descriptor 2 stays real while cerr is still captured.
  if (devnull >= 0) {
    ::dup2(devnull, STDERR_FILENO);
    ::close(devnull);
  }
  saved_cerr_ = std::cerr.rdbuf(buffer_.rdbuf());
  saved_clog_ = std::clog.rdbuf(buffer_.rdbuf());
}

void ErrorStreamCapture::restore() {
  if (!active()) return;
  // This reverses save: cerr is flushed into the buffer, the streams are reattached, and then
  // descriptor 2 is put back.
  std::cerr.flush();
  std::cerr.rdbuf(saved_cerr_);
  std::clog.rdbuf(saved_clog_);
  std::fflush(stderr);
  ::dup2(saved_fd_, STDERR_FILENO);
  ::close(saved_fd_);
  saved_fd_ = -1;
  std::string text = buffer_.str();
  // The buffer is emptied so that a later capture starts empty.
  buffer_.str(std::string());
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    // A failed or zero-byte write ends the loop, and the rest of the text is dropped.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void ErrorStreamCapture::write_through(const std::string& text) {
  if (!active()) {
    std::cerr << text << std::flush;
    return;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    // While the capture is active, descriptor 2 points at the null device, so the text is written
    // to the saved duplicate of the real stream.
    ssize_t n = ::write(saved_fd_, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

ErrorStreamCapture& error_stream_capture() {
  static ErrorStreamCapture capture;
  return capture;
}

void save_stderr() { error_stream_capture().save(); }
void restore_stderr() { error_stream_capture().restore(); }
void write_stderr_now(const std::string& text) { error_stream_capture().write_through(text); }

}  // namespace velunda
