/*
 * Builds the interface list from two rtnetlink dumps, links first and then addresses, joined by
 * interface index in InterfacesOf. ReadInterfaces performs the dumps; the lookups by index or by
 * owned address read the whole list afresh on each call and take the first match. ArpSenderAddress
 * picks an ARP sender by a fixed priority.
 */
#include "platform/netcore/interface_list.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>

#include "platform/netcore/route_socket.h"

namespace platform {
namespace {

// Lengths outside 1..31 are handled first, since shifting by 32 is undefined; a prefix of 24 gives
// 0xFFFFFF00 in host order, stored as bytes 255.255.255.0.
uint32_t MaskOfPrefix(int prefixLength) {
  if (prefixLength <= 0) return 0;
  if (prefixLength >= 32) return 0xFFFFFFFFu;
  const uint32_t hostOrder = 0xFFFFFFFFu << (32 - prefixLength);
  return htonl(hostOrder);  // network byte order, as the addresses
}

template <typename Match>
std::optional<InterfaceInfo> FindInterface(Match match, bool* failed) {
  std::optional<std::vector<InterfaceInfo>> all = ReadInterfaces();
  // Set on every call, so the caller never sees a stale value.
  if (failed != nullptr) *failed = !all.has_value();
  if (!all) return std::nullopt;
  for (InterfaceInfo& info : *all) {
    // The list is a local copy, so the match is moved out rather than copied.
    if (match(info)) return std::move(info);
  }
  return std::nullopt;
}

}  // namespace

std::vector<InterfaceInfo> InterfacesOf(const std::vector<rtnl::Link>& links,
                                        const std::vector<rtnl::Address>& addresses) {
  std::vector<InterfaceInfo> result;
  for (const rtnl::Link& link : links) {
    InterfaceInfo info;
    info.index = link.index;
    info.name = link.name;
    info.up = (link.flags & IFF_UP) != 0;
    info.loopback = (link.flags & IFF_LOOPBACK) != 0;
    info.hardwareType = link.type;
    info.hardwareLen = link.hardware.length;
    std::copy_n(link.hardware.bytes.begin(), info.hardwareLen, info.hardwareAddr);
    result.push_back(std::move(info));
  }
  // The stable sort gives the index order the list promises while keeping dump order among equal
  // indices.
  std::stable_sort(result.begin(), result.end(),
                   [](const InterfaceInfo& a, const InterfaceInfo& b) { return a.index < b.index; });

  for (const rtnl::Address& address : addresses) {
    if (address.family != AF_INET) continue;
    // Linear search per address; the first link with that index takes it.
    auto owner = std::find_if(result.begin(), result.end(),
                              [&](const InterfaceInfo& i) { return i.index == address.interfaceIndex; });
    if (owner == result.end()) continue;  // the link went away between the two reads
    // The prefix length becomes a network-order mask, e.g. 24 gives 255.255.255.0.
    owner->ipv4.push_back({address.local, MaskOfPrefix(address.prefixLength)});
  }
  return result;
}

std::optional<std::vector<InterfaceInfo>> ReadInterfaces(RouteSocket& sock) {
  std::vector<rtnl::Link> links;
  std::vector<rtnl::Address> addresses;
  // Links are dumped before addresses, so an address of a link created in between is dropped by
  // InterfacesOf; either dump failing gives nothing rather than a partial list.
  if (Dump(sock, rtnl::LinkDumpRequest(), rtnl::ReadLink, &links) != 0) return std::nullopt;
  if (Dump(sock, rtnl::AddressDumpRequest(), rtnl::ReadAddress, &addresses) != 0) return std::nullopt;
  return InterfacesOf(links, addresses);
}

std::optional<std::vector<InterfaceInfo>> ReadInterfaces() {
  RouteSocket sock;
  return ReadInterfaces(sock);
}

std::optional<InterfaceInfo> InterfaceByIndex(int index, bool* failed) {
  return FindInterface([index](const InterfaceInfo& info) { return info.index == index; }, failed);
}

std::optional<InterfaceInfo> InterfaceOwning(uint32_t ip, bool* failed) {
  return FindInterface(
      [ip](const InterfaceInfo& info) {
        return std::any_of(info.ipv4.begin(), info.ipv4.end(), [ip](const Ipv4Address& a) { return a.address == ip; });
      },
      failed);
}

uint32_t ArpSenderAddress(uint32_t asked, uint32_t preferredSource, const InterfaceInfo& iface) {
  if (asked != 0) return asked;
  if (preferredSource != 0) return preferredSource;
  // front() is the first address in the kernel's order.
  return iface.ipv4.empty() ? 0 : iface.ipv4.front().address;
}

}  // namespace platform
