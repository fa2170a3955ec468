#include "platform/open_url.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/open_url_internal.h"

extern char** environ;

namespace platform {

namespace detail {

int SpawnDetached(const std::vector<std::string>& argv, pid_t* pid) {
  if (argv.empty() || argv.front().empty()) return EINVAL;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The child starts with the signal state a fresh program expects, not with
  // whatever this process blocks or ignores.
  posix_spawnattr_t attr;
  if (const int error = posix_spawnattr_init(&attr); error != 0) return error;
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t child = 0;
  const int error = posix_spawnp(&child, args[0], nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (error != 0) return error;

  // Nobody waits for the handler; a detached thread collects its exit status
  // so that it leaves no zombie behind.
  try {
    std::thread([child] {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the child is reaped when this process ends. It did start.
  }
  if (pid != nullptr) *pid = child;
  return 0;
}

}  // namespace detail

int OpenWithDesktop(const std::string& target) {
  return detail::SpawnDetached({"xdg-open", target}, nullptr);
}

}  // namespace platform
