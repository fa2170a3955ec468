#include "platform/network/icmp_echo.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
// After the C library's headers: errqueue.h needs struct timespec.
#include <linux/errqueue.h>
#include <linux/icmp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "platform/network/icmp_echo_internal.h"
#include "platform/wire/icmp_packet.h"
#include "platform/network/net_helper_calls.h"
#include "platform/network/net_means.h"
#include "platform/netcore/unique_fd.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Room for the largest IPv4 datagram, so that no reply is cut short.
constexpr size_t kReceiveBufferSize = 65536;
// Room for the control messages of one queued error: the extended error
// record followed by the offender's address.
constexpr size_t kErrorControlSize = 256;

struct ProbeTag {
  uint16_t identifier;
  uint16_t sequence;
};

// Every call gets its own identifier/sequence pair, so that replies and errors
// of other calls (in this process or, on raw sockets, any other) never match.
// The start value differs from process to process.
ProbeTag NextProbeTag() {
  static std::atomic<uint32_t> next{static_cast<uint32_t>(::getpid()) << 16 ^
                                    static_cast<uint32_t>(Clock::now().time_since_epoch().count())};
  const uint32_t value = next.fetch_add(1, std::memory_order_relaxed);
  return {static_cast<uint16_t>(value & 0xFFFF), static_cast<uint16_t>(value >> 16)};
}

int OpenDatagramSocket() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return -1;
  // ICMP errors about our request arrive on the error queue with their type,
  // code and sender.
  const int on = 1;
  ::setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
  return fd;
}

int OpenRawSocket() {
  const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return -1;
  // A raw socket gets a copy of every ICMP message of the host; let only the
  // types that can answer an echo request through (a set bit drops a type).
  icmp_filter filter{};
  filter.data = ~icmp::EchoAnswerTypes();
  ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
  return fd;
}

struct Exchange {
  int fd;
  bool raw;
  uint32_t destination;
  ProbeTag tag;
};

// One queued error of a datagram socket, when it concerns our request.
std::optional<icmp::EchoOutcome> ReadQueuedError(const Exchange& ex, std::span<uint8_t> buffer) {
  sockaddr_in original{};
  alignas(cmsghdr) unsigned char control[kErrorControlSize];
  iovec io{buffer.data(), buffer.size()};
  msghdr msg{};
  msg.msg_name = &original;
  msg.msg_namelen = sizeof original;
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  const ssize_t n = ::recvmsg(ex.fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
  if (n < 0) return std::nullopt;
  if (msg.msg_namelen >= sizeof original && original.sin_addr.s_addr != ex.destination) return std::nullopt;
  const size_t quotedSize = std::min(static_cast<size_t>(n), buffer.size());
  if (!icmp::QuotesPingRequest(buffer.first(quotedSize), ex.tag.sequence)) return std::nullopt;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR) continue;
    sock_extended_err error{};
    if (c->cmsg_len < CMSG_LEN(sizeof error)) continue;
    std::memcpy(&error, CMSG_DATA(c), sizeof error);
    // The sender of the ICMP error follows the record (SO_EE_OFFENDER).
    sockaddr_in offender{};
    if (c->cmsg_len >= CMSG_LEN(sizeof error + sizeof offender))
      std::memcpy(&offender, CMSG_DATA(c) + sizeof error, sizeof offender);
    if (error.ee_origin == SO_EE_ORIGIN_ICMP)
      return icmp::EchoOutcome{icmp::IcmpErrorStatus(error.ee_type, error.ee_code),
                               offender.sin_family == AF_INET ? offender.sin_addr.s_addr : 0U, 0};
    return icmp::EchoOutcome{icmp::LocalErrorStatus(static_cast<int>(error.ee_errno)), 0, 0};
  }
  return std::nullopt;
}

std::optional<icmp::EchoOutcome> ReadMessage(const Exchange& ex, std::span<uint8_t> buffer) {
  sockaddr_in sender{};
  socklen_t senderLength = sizeof sender;
  const ssize_t n = ::recvfrom(ex.fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&sender), &senderLength);
  if (n < 0) return std::nullopt;
  const auto bytes = buffer.first(static_cast<size_t>(n));
  if (ex.raw) return icmp::MatchRawDatagram(bytes, ex.destination, ex.tag.identifier, ex.tag.sequence);
  return icmp::MatchPingSocketMessage(bytes, sender.sin_addr.s_addr, ex.destination, ex.tag.sequence);
}

// Waits until `deadline` for the answer to our request. Late and foreign
// messages are read and dropped.
std::optional<icmp::EchoOutcome> AwaitAnswer(const Exchange& ex, Clock::time_point deadline) {
  std::vector<uint8_t> buffer(kReceiveBufferSize);
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) return std::nullopt;
    // Round up so that the last wait does not end just before the deadline
    // and spin.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    pollfd p{ex.fd, POLLIN, 0};
    // poll takes an int: a longer wait is made of several.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(remaining.count(), INT_MAX)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return icmp::EchoOutcome{kIpGeneralFailure, 0, 0};
    }
    if (ready == 0) continue;  // the loop head sees the deadline
    if (p.revents & POLLERR) {
      if (ex.raw) {
        // Raw ICMP sockets are told of errors about any ICMP message of the
        // host; the message itself also arrives as data. Clear the flag.
        int pending = 0;
        socklen_t length = sizeof pending;
        ::getsockopt(ex.fd, SOL_SOCKET, SO_ERROR, &pending, &length);
      } else if (auto outcome = ReadQueuedError(ex, buffer)) {
        return outcome;
      }
    }
    if (p.revents & POLLIN) {
      if (auto outcome = ReadMessage(ex, buffer)) return outcome;
    }
  }
}

}  // namespace

namespace detail {

bool SendEchoWith(EchoSocketKind kind, uint32_t dest, const void* payload, size_t payloadLen,
                  uint32_t timeoutMs, EchoReply* reply) {
  if (reply == nullptr || (payload == nullptr && payloadLen != 0)) return false;
  int fd = -1;
  bool raw = false;
  if (kind != EchoSocketKind::kRaw) fd = OpenDatagramSocket();
  if (fd < 0 && kind != EchoSocketKind::kDatagram) {
    fd = OpenRawSocket();
    raw = true;
  }
  if (fd < 0) return false;
  UniqueFd socket(fd);

  const Exchange ex{fd, raw, dest, NextProbeTag()};
  const auto request = icmp::BuildEchoRequest(
      ex.tag.identifier, ex.tag.sequence,
      std::span<const uint8_t>(static_cast<const uint8_t*>(payload), payloadLen));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = dest;

  *reply = EchoReply{};
  const auto sentAt = Clock::now();
  if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
    reply->status = icmp::LocalErrorStatus(errno);
    return true;
  }
  const auto outcome = AwaitAnswer(ex, sentAt + std::chrono::milliseconds(timeoutMs));
  if (!outcome) {
    reply->status = kIpReqTimedOut;
    return true;
  }
  reply->address = outcome->responder;
  reply->status = outcome->status;
  reply->roundTripTimeMs = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sentAt).count());
  reply->dataSize = static_cast<uint16_t>(std::min<size_t>(outcome->dataSize, UINT16_MAX));
  return true;
}

}  // namespace detail

bool SendEcho(uint32_t dest, const void* payload, size_t payloadLen, uint32_t timeoutMs, EchoReply* reply) {
  if (NetHelperConnection* helper = detail::ActiveNetHelper()) {
    if (std::optional<bool> sent = SendEchoThroughHelper(*helper, dest, payload, payloadLen, timeoutMs, reply)) {
      return *sent;
    }
  }
  return detail::SendEchoWith(detail::EchoSocketKind::kAutomatic, dest, payload, payloadLen, timeoutMs, reply);
}

}  // namespace platform
