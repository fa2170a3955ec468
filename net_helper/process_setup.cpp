#include "net_helper/process_setup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/wire/net_helper_wire.h"

namespace net_helper {
namespace {

// A closed 0, 1 or 2 would be the number of the next socket we open, and a
// stray write to "standard error" would land in it.
bool StandardDescriptorsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) return false;
  }
  return true;
}

bool IsSeqPacketSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  sockaddr_storage address{};
  socklen_t addressLength = sizeof address;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET &&
         getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) == 0 &&
         address.ss_family == AF_UNIX;
}

// The descriptors above `lowest` that /proc lists; nothing when it cannot
// be read (not mounted).
std::optional<std::vector<int>> ListedDescriptorsAbove(int lowest) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return std::nullopt;
  std::vector<int> found;
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == own || fd <= lowest) continue;
    found.push_back(static_cast<int>(fd));
  }
  closedir(dir);
  return found;
}

// Descriptors closed one by one, for kernels without close_range (before
// 5.9): those /proc lists, else every number up to the hard limit (a
// descriptor may lie above a soft limit lowered after it was opened).
bool CloseOneByOne(int lowest) {
  if (std::optional<std::vector<int>> listed = ListedDescriptorsAbove(lowest)) {
    for (int fd : *listed) close(fd);
    return true;
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  // The kernel's own ceiling of open descriptors (fs.nr_open's default).
  constexpr rlim_t kMostDescriptors = 1 << 20;
  const rlim_t last = std::min(limit.rlim_max == RLIM_INFINITY ? kMostDescriptors : limit.rlim_max, kMostDescriptors);
  for (rlim_t fd = static_cast<rlim_t>(lowest) + 1; fd < last; ++fd) close(static_cast<int>(fd));
  return true;
}

// Nothing the starter left open may stay open in a process that holds
// capabilities; false when that cannot be made sure of.
bool CloseDescriptorsAbove(int lowest) {
  if (syscall(SYS_close_range, static_cast<unsigned>(lowest) + 1, ~0U, 0) == 0) return true;
  if (errno != ENOSYS) return false;
  return CloseOneByOne(lowest);
}

}  // namespace

bool PrepareProcess() {
  // Nothing the starter's environment says may steer us (the programs pass
  // none; a user who runs us by hand may pass anything).
  clearenv();
  umask(077);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) ::signal(signal, SIG_DFL);
  }
  // A peer that went away must end us by its end of file, not by SIGPIPE in
  // the middle of an answer.
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!StandardDescriptorsOpen()) return false;
  const int peer = platform::helper::kSocketDescriptor;
  return CloseDescriptorsAbove(peer) && IsSeqPacketSocket(peer);
}

}  // namespace net_helper
