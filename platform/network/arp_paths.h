#pragma once
// The two ways SendArp can learn a MAC, selectable for tests and benchmarks
// that must exercise one of them on a machine that could use either.
#include <cstdint>

namespace platform {

enum class ArpPath {
  kAutomatic,       // raw socket when allowed (CAP_NET_RAW), else the kernel
  kRawSocket,       // our own request on a packet socket; fails without CAP_NET_RAW
  kKernelResolver,  // the kernel resolves, triggered by one UDP datagram
};

// SendArp with the way chosen by the caller. Same contract as SendArp.
int SendArpVia(ArpPath path, uint32_t destIp, uint32_t sourceIp, uint8_t* physAddr,
               uint32_t* physLen);

}  // namespace platform
