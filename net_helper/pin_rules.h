#pragma once
// Which permanent entries the helper may make at all, before it asks
// anything of the network: one host's address bound to one host's MAC.
// Pure: the machine's IPv4 addresses come in, a verdict goes out.
#include <cstdint>
#include <span>

#include "platform/wire/address_text.h"
#include "platform/netcore/interface_list.h"

namespace net_helper {

enum class PinVerdict {
  kAllowed,
  kNotAHostMac,       // zero, broadcast or another group address
  kOwnAddress,        // one of the machine's own addresses
  kSubnetNetwork,     // the network address of a subnet the machine is on
  kSubnetBroadcast,   // the broadcast address of such a subnet
};

// address in network byte order; machineAddresses: every IPv4 address of
// the machine with its mask (network byte order), of every interface.
PinVerdict CheckPin(uint32_t address, const platform::MacAddress& mac,
                    std::span<const platform::Ipv4Address> machineAddresses);

}  // namespace net_helper
