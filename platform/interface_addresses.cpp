/*
 * Reads the IPv4 default routes of the main table over netlink and turns interface records and
 * routes into the adapter list and the machine's own address list. ReadDefaultRoutes is the only
 * part that asks the system; BuildAdapterList and SelectOwnAddresses are pure and order their
 * output by interface index.
 */
#include "platform/interface_addresses.h"

#include <arpa/inet.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <netlink/netlink.h>
#include <netlink/route/nexthop.h>
#include <netlink/route/route.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/address_text.h"
#include "platform/neighbour_netlink.h"

namespace platform::detail {

std::vector<DefaultRoute> ReadDefaultRoutes() {
  std::vector<DefaultRoute> result;
  RouteSocket sock;
  nl_cache* raw = nullptr;
  // A failed socket or cache allocation yields an empty list rather than an error.
  if (sock.ok() && rtnl_route_alloc_cache(sock.get(), AF_INET, 0, &raw) == 0) {
    const CachePtr cache(raw);
    for (nl_object* object = nl_cache_get_first(cache.get()); object != nullptr; object = nl_cache_get_next(object)) {
      auto* route = reinterpret_cast<rtnl_route*>(object);
      if (rtnl_route_get_family(route) != AF_INET || rtnl_route_get_table(route) != RT_TABLE_MAIN ||
          rtnl_route_get_type(route) != RTN_UNICAST)
        continue;
      nl_addr* dst = rtnl_route_get_dst(route);
      // A route with no destination or a prefix length of 0 is a default route; every other one is
      // skipped.
      if (dst != nullptr && nl_addr_get_prefixlen(dst) != 0) continue;
      // A multipath route gives one entry per next hop with a four-byte IPv4 gateway, each
      // carrying the route's metric.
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
  }
  return result;
}

std::vector<Adapter> BuildAdapterList(const std::vector<InterfaceInfo>& interfaces,
                                      const std::vector<DefaultRoute>& routes) {
  // The best default route of each interface: lowest metric, the first listed
  // among equals.
  std::map<unsigned, DefaultRoute> best;
  for (const DefaultRoute& r : routes) {
    if (r.gateway == 0) continue;
    auto [it, inserted] = best.emplace(r.ifindex, r);
    // Only a strictly lower metric replaces the kept route, so among equals the first listed
    // stays; metrics 600 then 100 on index 2 keep the 100 route.
    if (!inserted && r.priority < it->second.priority) it->second = r;
  }

  std::vector<const InterfaceInfo*> sorted;
  for (const InterfaceInfo& i : interfaces)
    if (!i.loopback && !i.ipv4.empty()) sorted.push_back(&i);
  // stable_sort keeps the given order of interfaces that share an index.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const InterfaceInfo* x, const InterfaceInfo* y) { return x->index < y->index; });

  std::vector<Adapter> adapters;
  for (const InterfaceInfo* i : sorted) {
    Adapter adapter;
    adapter.name = i->name;
    adapter.index = static_cast<unsigned>(i->index);
    const auto route = best.find(adapter.index);
    // An interface with no default route that has a gateway gets the text of address 0.
    adapter.gatewayText = DottedTextOfNetworkOrder(route == best.end() ? 0 : route->second.gateway);
    for (const Ipv4Address& a : i->ipv4)
      adapter.addresses.push_back({DottedTextOfNetworkOrder(a.address), DottedTextOfNetworkOrder(a.mask)});
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

std::vector<uint32_t> SelectOwnAddresses(const std::vector<InterfaceInfo>& interfaces) {
  std::vector<const InterfaceInfo*> up;
  for (const InterfaceInfo& i : interfaces)
    if (i.up) up.push_back(&i);
  std::stable_sort(up.begin(), up.end(),
                   [](const InterfaceInfo* x, const InterfaceInfo* y) { return x->index < y->index; });
  std::vector<uint32_t> own;
  std::vector<uint32_t> loopback;
  for (const InterfaceInfo* i : up)
    for (const Ipv4Address& a : i->ipv4) (i->loopback ? loopback : own).push_back(a.address);
  return own.empty() ? loopback : own;
}

}  // namespace platform::detail
