/*
 * Lists the network interfaces with their flags, hardware addresses and IPv4 addresses, read from
 * two netlink caches, and finds one by index or by address. ReadInterfaces builds the whole list
 * sorted by index; InterfaceByIndex and InterfaceOwning each read it afresh and return the first
 * match.
 */
#include "platform/interface_list.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netlink/addr.h>
#include <netlink/cache.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/neighbour_netlink.h"

namespace platform {
namespace {

uint32_t MaskOfPrefix(int prefixLength) {
  // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined; prefix 24 shifts
  // to 0xFFFFFF00 in host order before htonl.
  if (prefixLength <= 0) return 0;
  if (prefixLength >= 32) return 0xFFFFFFFFu;
  const uint32_t hostOrder = 0xFFFFFFFFu << (32 - prefixLength);
  return htonl(hostOrder);  // network byte order, as the addresses
}

template <typename Match>
std::optional<InterfaceInfo> FindInterface(Match match, bool* failed) {
  std::optional<std::vector<InterfaceInfo>> all = ReadInterfaces();
  // failed lets a caller tell a read failure (true) from a read that found no match (false).
  if (failed != nullptr) *failed = !all.has_value();
  if (!all) return std::nullopt;
  for (InterfaceInfo& info : *all) {
    if (match(info)) return std::move(info);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<InterfaceInfo>> ReadInterfaces() {
  RouteSocket sock;
  if (!sock.ok()) return std::nullopt;
  nl_cache* raw = nullptr;
  if (rtnl_link_alloc_cache(sock.get(), AF_UNSPEC, &raw) < 0) return std::nullopt;
  CachePtr links(raw);
  // raw is cleared before the second allocation so it cannot still hold the link cache's pointer.
  raw = nullptr;
  if (rtnl_addr_alloc_cache(sock.get(), &raw) < 0) return std::nullopt;
  CachePtr addresses(raw);

  std::vector<InterfaceInfo> result;
  for (nl_object* o = nl_cache_get_first(links.get()); o != nullptr; o = nl_cache_get_next(o)) {
    auto* link = reinterpret_cast<rtnl_link*>(o);
    InterfaceInfo info;
    info.index = rtnl_link_get_ifindex(link);
    if (const char* name = rtnl_link_get_name(link)) info.name = name;
    const unsigned flags = rtnl_link_get_flags(link);
    info.up = (flags & IFF_UP) != 0;
    info.loopback = (flags & IFF_LOOPBACK) != 0;
    info.hardwareType = static_cast<unsigned short>(rtnl_link_get_arptype(link));
    if (nl_addr* hw = rtnl_link_get_addr(link)) {
      // A hardware address longer than hardwareAddr is cut to the buffer's size.
      info.hardwareLen = std::min<uint32_t>(nl_addr_get_len(hw), sizeof info.hardwareAddr);
      std::memcpy(info.hardwareAddr, nl_addr_get_binary_addr(hw), info.hardwareLen);
    }
    result.push_back(std::move(info));
  }
  std::sort(result.begin(), result.end(),
            [](const InterfaceInfo& a, const InterfaceInfo& b) { return a.index < b.index; });

  for (nl_object* o = nl_cache_get_first(addresses.get()); o != nullptr; o = nl_cache_get_next(o)) {
    auto* entry = reinterpret_cast<rtnl_addr*>(o);
    // Addresses are matched to links by interface index; only AF_INET entries are kept.
    if (rtnl_addr_get_family(entry) != AF_INET) continue;
    const int index = rtnl_addr_get_ifindex(entry);
    auto owner = std::find_if(result.begin(), result.end(), [index](const InterfaceInfo& i) { return i.index == index; });
    if (owner == result.end()) continue;  // the link went away between the two reads
    owner->ipv4.push_back({Ipv4Of(rtnl_addr_get_local(entry)), MaskOfPrefix(rtnl_addr_get_prefixlen(entry))});
  }
  return result;
}

std::optional<InterfaceInfo> InterfaceByIndex(int index, bool* failed) {
  return FindInterface([index](const InterfaceInfo& info) { return info.index == index; }, failed);
}

std::optional<InterfaceInfo> InterfaceOwning(uint32_t ip, bool* failed) {
  return FindInterface(
      [ip](const InterfaceInfo& info) {
        // ip is compared with each stored address as is, so it must be in the same byte order that
        // Ipv4Of gives.
        return std::any_of(info.ipv4.begin(), info.ipv4.end(), [ip](const Ipv4Address& a) { return a.address == ip; });
      },
      failed);
}

}  // namespace platform
