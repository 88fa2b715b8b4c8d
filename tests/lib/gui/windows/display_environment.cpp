// Window tests need an X server. Without a DISPLAY, the test program starts
// an Xvfb of its own for its run (Xvfb picks a free display number and
// reports it, so parallel test programs never share one) and stops it at the
// end. The tests thus run the same from CTest, from a shell and in CI, and
// never touch a user's display.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') return;
    int report[2];
    if (pipe(report) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(report[0]);
      const std::string fd = std::to_string(report[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(report[1]);
    std::string number;
    pollfd wait_for{report[0], POLLIN, 0};
    while (poll(&wait_for, 1, 10000) > 0) {
      char c = 0;
      if (read(report[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(report[0]);
    if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  void TearDown() override {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace
