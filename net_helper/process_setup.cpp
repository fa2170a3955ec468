#include "net_helper/process_setup.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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
  syscall(SYS_close_range, kPeerDescriptor + 1, ~0U, 0);
  return IsSeqPacketSocket(kPeerDescriptor);
}

}  // namespace net_helper
