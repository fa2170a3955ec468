#pragma once
// The machine's network interfaces with their IPv4 addresses, read through
// rtnetlink: the one reader of the interface list in this layer. Internal
// to platform/ and the network helper; the programs use adapters.h and
// local_host.h. Addresses in network byte order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/wire/rtnetlink_messages.h"

namespace platform {

class RouteSocket;

struct Ipv4Address {
  uint32_t address = 0;
  uint32_t mask = 0;
};

// One link. An address belongs to the link whose index the kernel gives
// it; a label such as "eth0:1" only names the address, so a second address
// of eth0 is one more entry of eth0, never another interface.
struct InterfaceInfo {
  int index = 0;
  std::string name;  // the link's name
  bool up = false;   // administratively up
  bool loopback = false;
  unsigned short hardwareType = 0;  // ARPHRD_*
  uint8_t hardwareAddr[8] = {};
  uint32_t hardwareLen = 0;
  std::vector<Ipv4Address> ipv4;  // in the kernel's order
};

// Every link in index order with its IPv4 addresses; nothing when the
// kernel could not be asked (no descriptor, a netlink error). The first
// form opens a socket of its own.
std::optional<std::vector<InterfaceInfo>> ReadInterfaces();
std::optional<std::vector<InterfaceInfo>> ReadInterfaces(RouteSocket& sock);

// The interfaces that the kernel's link and address dumps describe: links
// in index order, each with the IPv4 addresses given for its index (an
// address of an index that no link has is left out).
std::vector<InterfaceInfo> InterfacesOf(const std::vector<rtnl::Link>& links,
                                        const std::vector<rtnl::Address>& addresses);

// The interface with this index, or the one that carries ip as one of its
// own addresses. Nothing when there is none, and also when the list could
// not be read: *failed tells the two apart.
std::optional<InterfaceInfo> InterfaceByIndex(int index, bool* failed = nullptr);
std::optional<InterfaceInfo> InterfaceOwning(uint32_t ip, bool* failed = nullptr);

// The sender address of an ARP request on the interface: `asked` unless it
// is 0, else the route's preferred source, else the interface's first
// address (0 when it has none).
uint32_t ArpSenderAddress(uint32_t asked, uint32_t preferredSource, const InterfaceInfo& iface);

}  // namespace platform
