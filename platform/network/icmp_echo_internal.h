#pragma once
// Seams of the echo service for its tests; the programs call SendEcho.
#include <cstddef>
#include <cstdint>

#include "platform/network/icmp_echo.h"

namespace platform::detail {

enum class EchoSocketKind {
  kAutomatic,  // the ICMP datagram socket where the kernel allows it, else raw
  kDatagram,   // only the ICMP datagram ("ping") socket
  kRaw,        // only the raw ICMP socket
};

// SendEcho with the socket kind chosen by the caller.
bool SendEchoWith(EchoSocketKind kind, uint32_t dest, const void* payload, size_t payloadLen,
                  uint32_t timeoutMs, EchoReply* reply);

}  // namespace platform::detail
