#include "host_discovery/udp_exchange.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "platform/network/socket_startup.h"
#include "platform/netcore/unique_fd.h"

namespace host_discovery {

SocketsSession::SocketsSession() : started_(platform::StartSockets() == 0) {}

SocketsSession::~SocketsSession() {
  if (started_) platform::CleanupSockets();
}

namespace {

void DrainErrorQueue(int fd) {
  char data[64];
  char control[512];
  for (;;) {
    iovec part{data, sizeof data};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return;
  }
}

}  // namespace

UdpAnswer UdpExchange(uint32_t dest, uint16_t port, std::span<const uint8_t> request,
                      std::chrono::microseconds timeout, std::span<uint8_t> answer) {
  SocketsSession sockets;
  if (!sockets.started()) return {UdpOutcome::kCannotSend, 0};
  platform::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
  if (socket.get() < 0) return {UdpOutcome::kCannotSend, 0};
  const int on = 1;
  // Without IP_RECVERR Linux keeps ICMP errors from unconnected UDP sockets.
  ::setsockopt(socket.get(), IPPROTO_IP, IP_RECVERR, &on, sizeof on);

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = dest;
  if (::sendto(socket.get(), request.data(), request.size(), MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
    return {UdpOutcome::kCannotSend, 0};
  }

  // ppoll rather than select: descriptors above FD_SETSIZE are usual when
  // hundreds of probes hold sockets at once.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {UdpOutcome::kNoAnswer, 0};
    pollfd waitFor{socket.get(), POLLIN, 0};
    const timespec limit{static_cast<time_t>(left.count() / 1000000000),
                         static_cast<long>(left.count() % 1000000000)};
    if (::ppoll(&waitFor, 1, &limit, nullptr) <= 0) return {UdpOutcome::kNoAnswer, 0};

    const ssize_t got =
        ::recvfrom(socket.get(), answer.data(), answer.size(), MSG_DONTWAIT, nullptr, nullptr);
    if (got >= 0) return {UdpOutcome::kReceived, static_cast<size_t>(got)};
    // Only the host's own port-unreachable answer counts as a failed
    // receive. A host or network unreachable, which a router reports for an
    // address where nobody lives, is no answer: otherwise a dead address
    // beyond a router would be listed as a host. Its report stays in the
    // error queue and keeps the socket readable, so it is taken out before
    // waiting on.
    if (errno == ECONNREFUSED) return {UdpOutcome::kReceiveFailed, 0};
    DrainErrorQueue(socket.get());
  }
}

}  // namespace host_discovery
