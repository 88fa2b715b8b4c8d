/*
 * Launches a browser-opening program on a URL with posix_spawnp. The child's stdin, stdout and
 * stderr go to /dev/null, and its environment comes from child_environment. The function then
 * polls the child for up to the grace time. A zero exit returns, while a non-zero exit or a signal
 * throws with the address to open by hand. A child still running when the time is up is handed to
 * a detached thread that waits for it, so it is reaped once it ends.
 */
#include "print/browser.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "exceptions.hpp"
#include "extensions/utils/inkscape.hpp"
#include "i18n.hpp"

namespace velunda {

void open_in_browser(const std::string& url, const std::string& launcher, std::chrono::milliseconds grace) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  const std::vector<std::string> environment = child_environment();
  std::vector<char*> env;
  // These pointers point into `environment`, which stays alive across the spawn call; the
  // const_cast only fits the char* const[] parameter type.
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(launcher.c_str()), const_cast<char*>(url.c_str()), nullptr};

  pid_t pid = 0;
  // posix_spawnp searches PATH for the launcher and returns an error number instead of setting
  // errno.
  const int error = posix_spawnp(&pid, launcher.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  auto refuse = [&](const std::string& why) {
    return VelundaException(format_text(_("Your web browser could not be opened (%s): %s"), {launcher, why}) +
                            "\n" + format_text(_("Open this address in your browser: %s"), {url}));
  };
  // A launcher that cannot be started at all fails here, before any waiting.
  if (error != 0) throw refuse(std::strerror(error));
  // Launchers return once the browser runs; some browsers stay in front.
  const auto until = std::chrono::steady_clock::now() + grace;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
      throw refuse(WIFEXITED(status) ? format_text(_("it ended with status %s"), {std::to_string(WEXITSTATUS(status))})
                                     : std::string(_("it was stopped by a signal")));
    }
    // Any waitpid error other than an interrupted call ends the wait without an error; EINTR
    // simply polls again.
    if (done < 0 && errno != EINTR) return;
    if (std::chrono::steady_clock::now() >= until) break;
    // With the default 3000 ms grace, polling every 20 ms gives at most about 150 checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The thread captures only the pid, so it needs none of this function's locals after it is
  // detached.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace velunda
