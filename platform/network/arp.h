#pragma once
#include <cstdint>

#include "platform/wire/arp_packet.h"  // the attempts and waits of an ARP query

namespace platform {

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
