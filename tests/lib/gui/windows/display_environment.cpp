// Window tests need an X server. Without a DISPLAY, the test program starts
// an Xvfb of its own for its run (Xvfb picks a free display number and
// reports it, so parallel test programs never share one) and stops it at the
// end. The tests thus run the same from CTest, from a shell and in CI, and
// never touch a user's display.
//
// A test program may ask for another screen size (VELUNDA_TEST_SCREEN,
// "1280x720x24") and a window manager to run on it
// (VELUNDA_TEST_WINDOW_MANAGER, "openbox"), so that windows get the
// placement, maximising and size limits a desktop gives them.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

#ifndef VELUNDA_TEST_SCREEN
#define VELUNDA_TEST_SCREEN "1600x1000x24"
#endif

#ifdef VELUNDA_TEST_WINDOW_MANAGER
// Whether a window manager has announced itself on the display.
bool window_manager_running() {
  return std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
}
#endif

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
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", VELUNDA_TEST_SCREEN, "-nolisten", "tcp",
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
#ifdef VELUNDA_TEST_WINDOW_MANAGER
    if (number.empty()) return;
    manager_ = fork();
    if (manager_ == 0) {
      execlp(VELUNDA_TEST_WINDOW_MANAGER, VELUNDA_TEST_WINDOW_MANAGER, static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!window_manager_running() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
#endif
  }
  void TearDown() override {
    if (manager_ > 0) {
      kill(manager_, SIGTERM);
      waitpid(manager_, nullptr, 0);
    }
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  pid_t manager_ = -1;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace
