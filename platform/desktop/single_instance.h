#pragma once
#include <string>

namespace platform {

enum class InstanceLock { kAcquired, kAlreadyRunning, kUnavailable };

// Takes the per-user lock named `name` (a file in $XDG_RUNTIME_DIR, else
// /tmp, held with flock for the life of the process). kAlreadyRunning when
// another process holds it; kUnavailable when the lock file cannot be made.
InstanceLock AcquireSingleInstanceLock(const std::string& name);

}  // namespace platform
