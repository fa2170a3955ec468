#pragma once
// Runs a command of the system (searched in PATH) with its arguments, no
// shell, and gives its exit code (-1 when it could not start or did not
// exit). For tests that set up with `ip`, `setcap`, `groupdel` and alike.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testing_support {

// Pointers to the strings, ended by a null pointer: an argument or
// environment vector for posix_spawn and exec. The strings must outlive it.
inline std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

inline int RunCommand(std::vector<std::string> args) {
  const std::vector<char*> argv = NullTerminated(args);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
