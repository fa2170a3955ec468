#pragma once
#include <cstdint>

namespace platform {

// Each unanswered ARP request is repeated this many times in all; the wait
// for an answer grows by half after each attempt (500 ms, then 750 ms), so a
// dead address costs 1.25 s. A host on the LAN answers within milliseconds;
// half a second covers a busy or dozing device, and the second request
// covers one lost frame. The kernel's own resolution (3 requests 1 s apart)
// would make every dead address cost 3 s and a /16 scan at 512 probes at a
// time take over six minutes instead of under three.
inline constexpr int kArpAttempts = 2;
inline constexpr int kArpFirstTimeoutMs = 500;
inline constexpr int kArpBackoffPercent = 150;

// The whole wait for one address, summed over the attempts.
constexpr int ArpTotalTimeoutMs() {
  int total = 0;
  int wait = kArpFirstTimeoutMs;
  for (int i = 0; i < kArpAttempts; ++i) {
    total += wait;
    wait = wait * kArpBackoffPercent / 100;
  }
  return total;
}

// Non-zero results of SendArp (the classic call's error numbers).
inline constexpr int kArpNoAnswer = 31;         // nothing answered in time
inline constexpr int kArpNotOnLink = 67;        // behind a gateway, no route, not unicast
inline constexpr int kArpBadArgument = 87;      // null pointers, 0.0.0.0, 255.255.255.255
inline constexpr int kArpBufferTooSmall = 111;  // *physLen below the address length
inline constexpr int kArpLocalFailure = 1359;   // our own side failed; nothing was asked

// Resolves an IPv4 address (network byte order) to its hardware address,
// the contract of the classic SendARP call:
// - returns 0 and sets *physLen to the address length (6 for Ethernet) when
//   the address answered; the bytes go to physAddr (room for *physLen bytes
//   on entry);
// - returns a non-zero error and sets *physLen to 0 when nothing answered or
//   the destination is not on a directly attached subnet; physAddr is then
//   left untouched;
// - returns kArpLocalFailure and leaves *physLen as it was when our own side
//   failed (no descriptor, a netlink error, a send the kernel refused): the
//   address was never asked, and a caller that retries on a non-zero length
//   asks again;
// - the machine's own addresses answer with their interface's MAC without
//   any traffic.
// sourceIp 0 lets the system choose the interface. Thread-safe.
int SendArp(uint32_t destIp, uint32_t sourceIp, uint8_t* physAddr, uint32_t* physLen);

}  // namespace platform
