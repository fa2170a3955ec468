/*
 * Reads the IPv4 default routes of the main table through netlink, then applies plain rules that
 * turn an interface list and those routes into adapter records and into the machine's own
 * addresses. Only ReadDefaultRoutes touches the kernel; BuildAdapterList and SelectOwnAddresses
 * work on the values passed in alone, so they can be given any interface list and routes.
 */
#include "platform/network/interface_addresses.h"

#include <arpa/inet.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <map>

#include "platform/wire/address_text.h"
#include "platform/netcore/route_socket.h"

namespace platform::detail {

std::vector<DefaultRoute> ReadDefaultRoutes() {
  RouteSocket sock;
  std::vector<rtnl::Route> routes;
  if (Dump(sock, rtnl::RouteDumpRequest(), rtnl::ReadRoute, &routes) != 0) return {};
  std::vector<DefaultRoute> result;
  for (const rtnl::Route& route : routes) {
    if (route.family != AF_INET || route.table != RT_TABLE_MAIN || route.type != RTN_UNICAST) continue;
    if (route.destinationLength != 0) continue;
    for (const rtnl::NextHop& hop : route.nextHops) {
      if (hop.gateway == 0) continue;  // no IPv4 gateway on this path
      result.push_back({static_cast<unsigned>(hop.interfaceIndex), hop.gateway, route.priority});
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
    // emplace keeps the first route seen for an interface, and a later one replaces it only with a
    // strictly lower metric: metrics 100, 50, 50 keep the first 50.
    if (!inserted && r.priority < it->second.priority) it->second = r;
  }

  std::vector<const InterfaceInfo*> sorted;
  for (const InterfaceInfo& i : interfaces)
    if (!i.loopback && !i.ipv4.empty()) sorted.push_back(&i);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const InterfaceInfo* x, const InterfaceInfo* y) { return x->index < y->index; });

  std::vector<Adapter> adapters;
  for (const InterfaceInfo* i : sorted) {
    Adapter adapter;
    adapter.name = i->name;
    adapter.index = static_cast<unsigned>(i->index);
    const auto route = best.find(adapter.index);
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
