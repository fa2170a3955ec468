#include "platform/desktop/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/desktop/single_instance_internal.h"

namespace platform {

namespace detail {

std::string SingleInstanceLockPath(const std::string& name, const char* runtimeDir, uid_t uid) {
  std::string safeName = name;
  for (char& c : safeName)
    if (c == '/') c = '_';
  // The XDG base directory rules: a relative value is to be ignored.
  if (runtimeDir != nullptr && runtimeDir[0] == '/') {
    std::string dir = runtimeDir;
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir + "/" + safeName + ".lock";
  }
  return "/tmp/" + safeName + "-" + std::to_string(uid) + ".lock";
}

}  // namespace detail

InstanceLock AcquireSingleInstanceLock(const std::string& name) {
  const std::string path = detail::SingleInstanceLockPath(name, std::getenv("XDG_RUNTIME_DIR"), ::geteuid());
  // O_NOFOLLOW: a symlink planted under the expected name (in /tmp anyone can)
  // must not make us create or lock a file elsewhere. O_CLOEXEC: a program we
  // start (a browser) must not inherit the lock and hold it after we end.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return InstanceLock::kUnavailable;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    // Someone else's file: taking part in their lock would let them keep us
    // from starting, or tell them we run.
    ::close(fd);
    return InstanceLock::kUnavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? InstanceLock::kAlreadyRunning : InstanceLock::kUnavailable;
  }
  // The descriptor stays open for the life of the process: the kernel drops
  // the lock when the process ends, however it ends.
  return InstanceLock::kAcquired;
}

}  // namespace platform
