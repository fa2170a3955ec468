#pragma once
#include <cstdint>

namespace platform {

// Each unanswered ARP request is repeated this many times in all; the wait
// for an answer grows by half after each attempt.
inline constexpr int kArpAttempts = 2;
inline constexpr int kArpFirstTimeoutMs = 500;

// Resolves an IPv4 address (network byte order) to its hardware address,
// the contract of the classic SendARP call:
// - returns 0 and sets *physLen to the address length (6 for Ethernet) when
//   the address answered; the bytes go to physAddr (room for *physLen bytes
//   on entry);
// - returns a non-zero error and sets *physLen to 0 when nothing answered or
//   the destination is not on a directly attached subnet;
// - the machine's own addresses answer with their interface's MAC without
//   any traffic.
// sourceIp 0 lets the system choose the interface. Thread-safe.
int SendArp(uint32_t destIp, uint32_t sourceIp, uint8_t* physAddr, uint32_t* physLen);

}  // namespace platform
