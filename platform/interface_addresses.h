#pragma once
// The machine's IPv4 interface addresses and default routes as plain values,
// and the pure rules that turn them into the adapter list and the list of
// the machine's own addresses.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/adapters.h"

namespace platform::detail {

struct InterfaceAddress {
  std::string name;      // interface name
  unsigned index = 0;    // interface index
  bool up = false;       // administratively up
  bool loopback = false;
  uint32_t address = 0;  // network byte order
  uint32_t mask = 0;     // network byte order
};

struct DefaultRoute {
  unsigned ifindex = 0;
  uint32_t gateway = 0;   // network byte order; 0 for a route without gateway
  uint32_t priority = 0;  // route metric: the lowest wins
};

// Every IPv4 address of every interface, as getifaddrs lists them.
std::vector<InterfaceAddress> ReadInterfaceAddresses();

// The IPv4 default routes of the main routing table, read through netlink.
std::vector<DefaultRoute> ReadDefaultRoutes();

// Adapters in interface-index order, loopback left out; each with its
// addresses in the order given and the gateway of its best default route
// ("0.0.0.0" when it has none).
std::vector<Adapter> BuildAdapterList(const std::vector<InterfaceAddress>& addresses,
                                      const std::vector<DefaultRoute>& routes);

// The addresses of the up, non-loopback interfaces in interface-index order
// (the order within an interface kept); the up loopback addresses only when
// there is no other.
std::vector<uint32_t> SelectOwnAddresses(const std::vector<InterfaceAddress>& addresses);

// Dotted text of an address in network byte order.
std::string DottedText(uint32_t address);

}  // namespace platform::detail
