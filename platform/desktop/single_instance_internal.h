#pragma once
// Seams of the single-instance lock for its tests.
#include <sys/types.h>

#include <string>

namespace platform::detail {

// Where the lock file of `name` lives: "<runtimeDir>/<name>.lock" when
// runtimeDir is an absolute path, else "/tmp/<name>-<uid>.lock" (the shared
// directory needs the user in the name). A "/" in the name becomes "_", so
// that the file stays in that directory.
std::string SingleInstanceLockPath(const std::string& name, const char* runtimeDir, uid_t uid);

}  // namespace platform::detail
