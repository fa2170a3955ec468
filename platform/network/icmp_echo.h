#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// IP_STATUS values of an echo reply record.
inline constexpr uint32_t kIpSuccess = 0;
inline constexpr uint32_t kIpDestNetUnreachable = 11002;
inline constexpr uint32_t kIpDestHostUnreachable = 11003;
inline constexpr uint32_t kIpDestProtUnreachable = 11004;
inline constexpr uint32_t kIpDestPortUnreachable = 11005;
inline constexpr uint32_t kIpPacketTooBig = 11009;
inline constexpr uint32_t kIpReqTimedOut = 11010;
inline constexpr uint32_t kIpBadRoute = 11012;
inline constexpr uint32_t kIpTtlExpiredTransit = 11013;
inline constexpr uint32_t kIpTtlExpiredReassembly = 11014;
inline constexpr uint32_t kIpParameterProblem = 11015;
inline constexpr uint32_t kIpSourceQuench = 11016;
inline constexpr uint32_t kIpGeneralFailure = 11050;

struct EchoReply {
  uint32_t address = 0;        // who answered, network byte order
  uint32_t status = 0;         // IP_STATUS value
  uint32_t roundTripTimeMs = 0;
  uint16_t dataSize = 0;       // bytes of echoed data
};

// Sends one ICMP echo request with the payload to dest (network byte order)
// and waits up to timeoutMs for the answer. Uses an ICMP datagram ("ping")
// socket where net.ipv4.ping_group_range allows it, else a raw ICMP socket.
// Returns false when no ICMP socket could be opened (reply untouched); true
// otherwise, with the outcome in the reply: status 0 and the round-trip time
// for an echo reply, the ICMP error's status and its sender, kIpReqTimedOut
// when nothing came in time, or the status of a send the kernel refused (no
// route: kIpDestNetUnreachable or kIpDestHostUnreachable). Thread-safe: each
// call uses its own socket.
bool SendEcho(uint32_t dest, const void* payload, size_t payloadLen, uint32_t timeoutMs,
              EchoReply* reply);

}  // namespace platform
