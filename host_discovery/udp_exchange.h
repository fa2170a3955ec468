#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace host_discovery {

// One request datagram and the first answer of a query, on a socket of its
// own. Kept apart from the byte readers so that those stay pure.

// Holds one count of the platform's socket start-up for a scope: every
// return path of a query cleans up what it started.
class SocketsSession {
 public:
  SocketsSession();
  ~SocketsSession();
  SocketsSession(const SocketsSession&) = delete;
  SocketsSession& operator=(const SocketsSession&) = delete;
  bool started() const { return started_; }

 private:
  bool started_;
};

enum class UdpOutcome {
  kCannotSend,     // no socket start-up, no socket, or the send failed
  kNoAnswer,       // nothing within the time-out
  kReceiveFailed,  // readable, but the receive failed (an ICMP error came back)
  kReceived,
};

struct UdpAnswer {
  UdpOutcome outcome = UdpOutcome::kCannotSend;
  size_t size = 0;  // bytes placed at the start of the answer buffer
};

// Within one socket start-up/clean-up pair, sends request to dest (network
// byte order):port from an unbound UDP socket, waits up to timeout for an
// answer and receives at most answer.size() bytes from any sender (a longer
// datagram is cut). The socket asks for ICMP errors (IP_RECVERR): the
// host's port-unreachable answer ends the wait as a failed receive, as the
// queries expect; a router's host- or network-unreachable report does not
// (nobody answered). The socket is closed on every path.
UdpAnswer UdpExchange(uint32_t dest, uint16_t port, std::span<const uint8_t> request,
                      std::chrono::microseconds timeout, std::span<uint8_t> answer);

}  // namespace host_discovery
