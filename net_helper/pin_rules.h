#pragma once
// Which permanent entries the helper may make at all, before it asks
// anything of the network: one host's address bound to one host's MAC; and
// whether what the address said confirms one. Pure: values in, a verdict
// out.
#include <cstdint>
#include <span>

#include "net_helper/pending_arp.h"
#include "net_helper/recent_replies.h"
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

// Whether a pin whose window has closed may be made: its request vouches,
// heard the pin's MAC and no other, and missed nothing; what the address
// said before (`earlier`, the recent replies, if they still hold it) is
// that MAC too with no conflict; and no frame that arrived in time is
// still unread (`backlog`).
bool PinConfirmed(const PendingArp& pin, const std::optional<HeardMac>& earlier, bool backlog);

}  // namespace net_helper
