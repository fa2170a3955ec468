#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/wire/icmp_packet.h"  // the IP_STATUS values

namespace platform {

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
