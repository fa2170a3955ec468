#pragma once
// Seam of the desktop opener for its tests.
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::detail {

// Starts argv[0] (searched in PATH) with the argument vector as given, no
// shell, and has a detached thread reap it when it ends. Gives 0 and the
// child's pid, or an errno value.
int SpawnDetached(const std::vector<std::string>& argv, pid_t* pid);

}  // namespace platform::detail
