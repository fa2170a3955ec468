#pragma once
// Seam of the desktop opener for its tests.
#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::detail {

// Filled by the thread that reaps a started child.
struct ChildEnd {
  std::mutex mutex;
  std::condition_variable endedChanged;
  bool ended = false;
  int waitStatus = 0;
};

// Starts argv[0] (searched in PATH) with the argument vector as given, no
// shell, its standard output on stdoutFd unless that is -1, and has a
// detached thread reap it when it ends (and fill `end` when given). Gives 0
// and the child's pid, or an errno value.
int SpawnDetached(const std::vector<std::string>& argv, pid_t* pid, std::shared_ptr<ChildEnd> end = nullptr,
                  int stdoutFd = -1);

}  // namespace platform::detail
