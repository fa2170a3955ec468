#pragma once
#include <string>
#include <vector>

namespace platform {

struct AdapterAddress {
  std::string ipText;    // dotted IPv4 address
  std::string maskText;  // dotted netmask
};

struct Adapter {
  std::string name;                      // interface name
  unsigned index = 0;                    // interface index
  std::vector<AdapterAddress> addresses;  // in the order the kernel lists them
  std::string gatewayText;               // "0.0.0.0" when the adapter has none
};

// Network adapters with IPv4 addresses, loopback excluded, in interface
// order; each with its address/mask chain and its default gateway.
std::vector<Adapter> ListAdapters();

}  // namespace platform
