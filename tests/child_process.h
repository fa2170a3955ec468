#pragma once
// Runs work in a forked child whose descriptor limit leaves it `spare`
// descriptors beyond those it has open, and gives back the text the work
// returned (empty when the child failed). The limit stays with the child.
// Fork only from a test process that runs no other thread.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testing_support {

template <typename Work>
std::string InChildWithSpareDescriptors(int spare, Work work) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const int lowest = dup(0);  // the first free descriptor
    close(lowest);
    const rlimit limit{static_cast<rlim_t>(lowest + spare), static_cast<rlim_t>(lowest + spare)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
    const std::string out = work();
    _exit(write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return text;
}

}  // namespace testing_support
