/*
 * CheckPin runs its checks in a fixed order and returns the first verdict that applies.
 * PinConfirmed joins what the pin's own request heard with what the recent replies still hold.
 */
#include "net_helper/pin_rules.h"

#include <arpa/inet.h>

#include <algorithm>

namespace net_helper {
namespace {

bool HasMac(const platform::InterfaceInfo& i, const platform::MacAddress& mac) {
  // The interface's hardware address length must match as well.
  return i.hardwareLen == mac.size() && std::equal(mac.begin(), mac.end(), i.hardwareAddr);
}

}  // namespace

PinVerdict CheckPin(uint32_t address, const platform::MacAddress& mac,
                    std::span<const platform::InterfaceInfo> interfaces) {
  if (!platform::IsHostMac(mac)) return PinVerdict::kNotAHostMac;
  // Traffic for the address would never leave the machine.
  for (const platform::InterfaceInfo& i : interfaces) {
    if (HasMac(i, mac)) return PinVerdict::kOwnMac;
  }
  for (const platform::InterfaceInfo& i : interfaces) {
    for (const platform::Ipv4Address& own : i.ipv4) {
      if (own.address == address) return PinVerdict::kOwnAddress;
    }
  }
  for (const platform::InterfaceInfo& i : interfaces) {
    for (const platform::Ipv4Address& own : i.ipv4) {
      const uint32_t mask = ntohl(own.mask);
      const uint32_t network = ntohl(own.address) & mask;
      if ((ntohl(address) & mask) != network) continue;
      // A /31 has no network or broadcast address (RFC 3021), a /32 no
      // other address at all.
      if (mask == 0xFFFFFFFF || mask == 0xFFFFFFFE) continue;
      if (ntohl(address) == network) return PinVerdict::kSubnetNetwork;
      if (ntohl(address) == (network | ~mask)) return PinVerdict::kSubnetBroadcast;
    }
  }
  return PinVerdict::kAllowed;
}

bool PinConfirmed(const PendingArp& pin, const std::optional<HeardMac>& earlier, bool backlog) {
  // A request without pinTo is no pin. A frame still unread could carry a different MAC.
  if (!pin.pinTo || backlog) return false;
  // An empty heardMac never equals the set pinTo, so a silent window fails.
  const bool ownWindow = pin.vouches && pin.heardMac == pin.pinTo && !pin.heardTwoMacs && !pin.mayHaveMissed;
  // No earlier entry (never noted, or past the window) does not block the pin.
  const bool before = !earlier || (earlier->mac == *pin.pinTo && !earlier->conflicted);
  return ownWindow && before;
}

}  // namespace net_helper
