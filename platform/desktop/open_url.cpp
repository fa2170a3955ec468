/*
 * Starts programs without a shell through posix_spawnp and has a detached thread reap each one,
 * recording its end in a shared ChildEnd that callers can wait on. Launch and CaptureOutput create
 * a ChildEnd, fix a deadline, spawn with it and wait on it until that deadline; OpenWithDesktop
 * spawns with none and never waits. CaptureOutput also hands SpawnDetached a pipe's write end as
 * the child's standard output and drains the read end until end of file.
 */
#include "platform/desktop/open_url.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

#include "platform/desktop/open_url_internal.h"
#include "platform/netcore/unique_fd.h"

extern char** environ;

namespace platform {

namespace detail {

int SpawnDetached(const std::vector<std::string>& argv, pid_t* pid, std::shared_ptr<ChildEnd> end, int stdoutFd) {
  // An empty program name would leave posix_spawnp nothing to search for, so both cases give
  // EINVAL before anything is set up.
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
  posix_spawn_file_actions_t actions;
  if (const int error = posix_spawn_file_actions_init(&actions); error != 0) {
    posix_spawnattr_destroy(&attr);
    return error;
  }
  // The pipe ends are made with O_CLOEXEC, so at exec only this duplicate on descriptor 1 survives
  // in the child.
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);

  pid_t child = 0;
  const int error = posix_spawnp(&child, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (error != 0) return error;

  // Nobody else waits for the child; a detached thread collects its exit
  // status so that it leaves no zombie behind.
  try {
    // The thread keeps its own reference to `end`, so the record is still written after a caller
    // that stopped waiting has returned.
    std::thread([child, end] {
      int status = 0;
      pid_t reaped = 0;
      // Retries only on EINTR; on any other failure reaped differs from child, `end` stays
      // unmarked and a waiter runs into its deadline.
      while ((reaped = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
      }
      if (end == nullptr || reaped != child) return;
      std::lock_guard lock(end->mutex);
      end->ended = true;
      end->waitStatus = status;
      end->endedChanged.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the child is reaped when this process ends. It did start.
  }
  if (pid != nullptr) *pid = child;
  return 0;
}

}  // namespace detail

namespace {

// Waits until the deadline for the child's end and tells how it ended.
LaunchResult AwaitEnd(detail::ChildEnd& end, std::chrono::steady_clock::time_point deadline) {
  LaunchResult result;
  std::unique_lock lock(end.mutex);
  // The predicate covers a child that ended before the wait began and spurious wake-ups; at the
  // deadline the default result, ended false, is returned.
  if (!end.endedChanged.wait_until(lock, deadline, [&end] { return end.ended; })) return result;
  result.ended = true;
  result.exitedNormally = WIFEXITED(end.waitStatus);
  result.exitStatus = result.exitedNormally ? WEXITSTATUS(end.waitStatus) : 0;
  return result;
}

}  // namespace

LaunchResult Launch(const std::vector<std::string>& argv, std::chrono::milliseconds wait) {
  // The deadline is taken before the spawn, so the time the spawn takes counts against the wait.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto end = std::make_shared<detail::ChildEnd>();
  LaunchResult result;
  result.spawnError = detail::SpawnDetached(argv, nullptr, end);
  if (result.spawnError != 0 || wait.count() <= 0) return result;
  return AwaitEnd(*end, deadline);
}

int OpenWithDesktop(const std::string& target) { return detail::SpawnDetached({"xdg-open", target}, nullptr); }

bool CaptureOutput(const std::vector<std::string>& argv, size_t maxBytes, std::chrono::milliseconds timeout,
                   std::string* output) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  UniqueFd readEnd(ends[0]);
  auto end = std::make_shared<detail::ChildEnd>();
  const int spawnError = detail::SpawnDetached(argv, nullptr, end, ends[1]);
  // From here the pipe ends when the child (and its children) close theirs.
  ::close(ends[1]);
  if (spawnError != 0) return false;

  std::string text;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{readEnd.get(), POLLIN, 0};
    // Each poll waits at most one second against a freshly computed remainder; a time-out (ready
    // 0) or EINTR just goes round again.
    const int ready = ::poll(&readable, 1, int(std::min<int64_t>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    // With maxBytes 4096 and 4000 bytes held, a read of 200 fails the whole capture rather than
    // truncating it.
    if (text.size() + size_t(got) > maxBytes) return false;
    text.append(buffer, size_t(got));
  }
  // End of file is not enough: the child must also exit with status 0 before the same deadline,
  // else *output is left untouched.
  const LaunchResult ended = AwaitEnd(*end, deadline);
  if (!ended.ended || !ended.exitedNormally || ended.exitStatus != 0) return false;
  *output = std::move(text);
  return true;
}

}  // namespace platform
