#pragma once
// Which permanent entries the helper may make at all, before it asks
// anything of the network: one host's address bound to one host's MAC.
// Pure: the machine's interfaces come in, a verdict goes out.
#include <cstdint>
#include <span>

#include "platform/netcore/interface_list.h"
#include "platform/wire/address_text.h"

namespace net_helper {

enum class PinVerdict {
  kAllowed,
  kNotAHostMac,       // zero, broadcast or another group address
  kOwnMac,            // the MAC of one of the machine's interfaces
  kOwnAddress,        // one of the machine's own addresses
  kSubnetNetwork,     // the network address of a subnet the machine is on
  kSubnetBroadcast,   // the broadcast address of such a subnet
};

// address in network byte order; interfaces: every interface of the
// machine with its MAC and IPv4 addresses.
PinVerdict CheckPin(uint32_t address, const platform::MacAddress& mac,
                    std::span<const platform::InterfaceInfo> interfaces);

}  // namespace net_helper
