#include "platform/interface_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netlink/netlink.h>
#include <netlink/route/nexthop.h>
#include <netlink/route/route.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace platform::detail {

std::vector<InterfaceAddress> ReadInterfaceAddresses() {
  std::vector<InterfaceAddress> result;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return result;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    InterfaceAddress a;
    a.name = entry->ifa_name;
    a.index = ::if_nametoindex(entry->ifa_name);
    a.up = (entry->ifa_flags & IFF_UP) != 0;
    a.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    a.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
    if (entry->ifa_netmask != nullptr)
      a.mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
    result.push_back(std::move(a));
  }
  ::freeifaddrs(list);
  return result;
}

std::vector<DefaultRoute> ReadDefaultRoutes() {
  std::vector<DefaultRoute> result;
  nl_sock* sock = nl_socket_alloc();
  if (sock == nullptr) return result;
  nl_cache* cache = nullptr;
  if (nl_connect(sock, NETLINK_ROUTE) == 0 && rtnl_route_alloc_cache(sock, AF_INET, 0, &cache) == 0) {
    for (nl_object* object = nl_cache_get_first(cache); object != nullptr; object = nl_cache_get_next(object)) {
      auto* route = reinterpret_cast<rtnl_route*>(object);
      if (rtnl_route_get_family(route) != AF_INET || rtnl_route_get_table(route) != RT_TABLE_MAIN ||
          rtnl_route_get_type(route) != RTN_UNICAST)
        continue;
      nl_addr* dst = rtnl_route_get_dst(route);
      if (dst != nullptr && nl_addr_get_prefixlen(dst) != 0) continue;
      for (int i = 0; i < rtnl_route_get_nnexthops(route); ++i) {
        rtnl_nexthop* hop = rtnl_route_nexthop_n(route, i);
        nl_addr* gateway = rtnl_route_nh_get_gateway(hop);
        if (gateway == nullptr || nl_addr_get_family(gateway) != AF_INET ||
            nl_addr_get_len(gateway) != sizeof(uint32_t))
          continue;
        DefaultRoute r;
        r.ifindex = static_cast<unsigned>(rtnl_route_nh_get_ifindex(hop));
        std::memcpy(&r.gateway, nl_addr_get_binary_addr(gateway), sizeof r.gateway);
        r.priority = rtnl_route_get_priority(route);
        result.push_back(r);
      }
    }
    nl_cache_free(cache);
  }
  nl_socket_free(sock);
  return result;
}

std::vector<Adapter> BuildAdapterList(const std::vector<InterfaceAddress>& addresses,
                                      const std::vector<DefaultRoute>& routes) {
  // The best default route of each interface: lowest metric, the first listed
  // among equals.
  std::map<unsigned, DefaultRoute> best;
  for (const DefaultRoute& r : routes) {
    if (r.gateway == 0) continue;
    auto [it, inserted] = best.emplace(r.ifindex, r);
    if (!inserted && r.priority < it->second.priority) it->second = r;
  }

  std::vector<InterfaceAddress> sorted;
  for (const InterfaceAddress& a : addresses)
    if (!a.loopback) sorted.push_back(a);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const InterfaceAddress& x, const InterfaceAddress& y) { return x.index < y.index; });

  std::vector<Adapter> adapters;
  for (const InterfaceAddress& a : sorted) {
    if (adapters.empty() || adapters.back().index != a.index || adapters.back().name != a.name) {
      Adapter adapter;
      adapter.name = a.name;
      adapter.index = a.index;
      const auto route = best.find(a.index);
      adapter.gatewayText = DottedText(route == best.end() ? 0 : route->second.gateway);
      adapters.push_back(std::move(adapter));
    }
    adapters.back().addresses.push_back({DottedText(a.address), DottedText(a.mask)});
  }
  return adapters;
}

std::vector<uint32_t> SelectOwnAddresses(const std::vector<InterfaceAddress>& addresses) {
  std::vector<InterfaceAddress> up;
  for (const InterfaceAddress& a : addresses)
    if (a.up) up.push_back(a);
  std::stable_sort(up.begin(), up.end(),
                   [](const InterfaceAddress& x, const InterfaceAddress& y) { return x.index < y.index; });
  std::vector<uint32_t> own;
  std::vector<uint32_t> loopback;
  for (const InterfaceAddress& a : up) (a.loopback ? loopback : own).push_back(a.address);
  return own.empty() ? loopback : own;
}

std::string DottedText(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address;
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace platform::detail
