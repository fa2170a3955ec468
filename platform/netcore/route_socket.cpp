#include "platform/netcore/route_socket.h"

#include <linux/netlink.h>
#include <sys/socket.h>

#include <cerrno>

namespace platform {
namespace {

// The kernel makes each part of a dump as large as the reader's buffer, up
// to 32 KiB: a buffer of that size reads a large table in few calls. A
// larger datagram (one link with many virtual functions) grows it.
constexpr size_t kReceiveBufferSize = 32768;

}  // namespace

RouteSocket::RouteSocket() {
  UniqueFd fd(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (fd.get() < 0) return;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;  // port 0: the kernel assigns one
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return;
  fd_ = std::move(fd);
  buffer_.resize(kReceiveBufferSize);
}

int RouteSocket::Exchange(rtnl::Bytes request, const std::function<void(const rtnl::Message&)>& onAnswer,
                          bool* refusedByKernel) {
  if (refusedByKernel != nullptr) *refusedByKernel = false;
  if (!ok()) return -EBADF;
  const uint32_t sequence = ++sequence_;
  rtnl::SetSequence(request, sequence);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  while (sendto(fd_.get(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0) {
    if (errno != EINTR) return -errno;
  }
  rtnl::AnswerReader reader(sequence);
  while (!reader.finished()) {
    const ssize_t length = Receive(0);
    if (length < 0) {
      // A lost datagram (ENOBUFS) may have been the one that closes the
      // exchange: nothing more is waited for.
      Drain();
      return static_cast<int>(length);
    }
    reader.Read(std::span<const uint8_t>(buffer_.data(), static_cast<size_t>(length)), onAnswer);
  }
  if (reader.error() != 0 && !reader.refusedByKernel()) Drain();
  if (refusedByKernel != nullptr) *refusedByKernel = reader.refusedByKernel();
  return reader.error();
}

// The next datagram from the kernel into buffer_, grown to its size first
// (a peek tells the size): its length, or a negative errno.
ssize_t RouteSocket::Receive(int flags) {
  for (;;) {
    const ssize_t size = recvfrom(fd_.get(), nullptr, 0, MSG_PEEK | MSG_TRUNC | flags, nullptr, nullptr);
    if (size < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (static_cast<size_t>(size) > buffer_.size()) buffer_.resize(static_cast<size_t>(size));
    sockaddr_nl from{};
    socklen_t fromLength = sizeof from;
    const ssize_t length = recvfrom(fd_.get(), buffer_.data(), buffer_.size(), MSG_DONTWAIT,
                                    reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (length < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (from.nl_pid != 0) continue;  // only the kernel answers
    return length;
  }
}

// After a failure mid-exchange: takes whatever is still queued, the rest of
// a dump included (the kernel makes each part as the one before is read),
// so that the next exchange finds no dump of ours still open.
void RouteSocket::Drain() {
  for (;;) {
    const ssize_t length = Receive(MSG_DONTWAIT);
    if (length < 0 && length != -ENOBUFS) return;
  }
}

}  // namespace platform
