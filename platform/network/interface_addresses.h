#pragma once
// The machine's default routes as plain values, and the pure rules that turn
// them and the interface list into the adapter list and the list of the
// machine's own addresses.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/network/adapters.h"
#include "platform/netcore/interface_list.h"

namespace platform::detail {

struct DefaultRoute {
  unsigned ifindex = 0;
  uint32_t gateway = 0;   // network byte order; 0 for a route without gateway
  uint32_t priority = 0;  // route metric: the lowest wins
};

// The IPv4 default routes of the main routing table, read through netlink.
std::vector<DefaultRoute> ReadDefaultRoutes();

// Adapters in interface-index order, loopback and interfaces without an
// IPv4 address left out; each with its addresses in the order given and the
// gateway of its best default route ("0.0.0.0" when it has none).
std::vector<Adapter> BuildAdapterList(const std::vector<InterfaceInfo>& interfaces,
                                      const std::vector<DefaultRoute>& routes);

// The addresses of the up, non-loopback interfaces in interface-index order
// (the order within an interface kept); the up loopback addresses only when
// there is no other.
std::vector<uint32_t> SelectOwnAddresses(const std::vector<InterfaceInfo>& interfaces);

}  // namespace platform::detail
