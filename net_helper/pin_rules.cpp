#include "net_helper/pin_rules.h"

#include <arpa/inet.h>

#include "platform/wire/net_helper_wire.h"

namespace net_helper {

PinVerdict CheckPin(uint32_t address, const platform::MacAddress& mac,
                    std::span<const platform::Ipv4Address> machineAddresses) {
  if (!platform::helper::IsHostMac(mac)) return PinVerdict::kNotAHostMac;
  for (const platform::Ipv4Address& own : machineAddresses) {
    if (own.address == address) return PinVerdict::kOwnAddress;
  }
  for (const platform::Ipv4Address& own : machineAddresses) {
    const uint32_t mask = ntohl(own.mask);
    const uint32_t network = ntohl(own.address) & mask;
    if ((ntohl(address) & mask) != network) continue;
    // A /31 has no network or broadcast address (RFC 3021), a /32 no other
    // address at all.
    if (mask == 0xFFFFFFFF || mask == 0xFFFFFFFE) continue;
    if (ntohl(address) == network) return PinVerdict::kSubnetNetwork;
    if (ntohl(address) == (network | ~mask)) return PinVerdict::kSubnetBroadcast;
  }
  return PinVerdict::kAllowed;
}

}  // namespace net_helper
