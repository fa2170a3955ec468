#include "platform/neighbour_table.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <netinet/in.h>
#include <netlink/addr.h>
#include <netlink/cache.h>
#include <netlink/errno.h>
#include <netlink/route/neighbour.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/arp_packet.h"
#include "platform/neighbour_netlink.h"
#include "platform/netlink_address.h"

namespace platform {
namespace {

struct CacheDeleter {
  void operator()(nl_cache* c) const { nl_cache_free(c); }
};
using CachePtr = std::unique_ptr<nl_cache, CacheDeleter>;

struct NeighDeleter {
  void operator()(rtnl_neigh* n) const { rtnl_neigh_put(n); }
};
using NeighPtr = std::unique_ptr<rtnl_neigh, NeighDeleter>;

int typeOfState(int state) {
  if (state & NUD_PERMANENT) return kNeighbourStatic;
  if (state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE)) return kNeighbourDynamic;
  return kNeighbourInvalid;
}

// Dumps the IPv4 entries and calls visit(neigh) for each, in the kernel's
// order.
template <typename Visit>
int forEachIpv4Neighbour(RouteSocket& sock, Visit visit) {
  if (!sock.ok()) return -NLE_BAD_SOCK;
  nl_cache* raw = nullptr;
  int err = rtnl_neigh_alloc_cache(sock.get(), &raw);
  if (err < 0) return err;
  CachePtr cache(raw);
  for (nl_object* obj = nl_cache_get_first(cache.get()); obj; obj = nl_cache_get_next(obj)) {
    auto* neigh = reinterpret_cast<rtnl_neigh*>(obj);
    if (rtnl_neigh_get_family(neigh) == AF_INET) visit(neigh);
  }
  return 0;
}

}  // namespace

int ReadNeighbourTable(std::vector<NeighbourRow>& rows) {
  rows.clear();
  RouteSocket sock;
  return forEachIpv4Neighbour(sock, [&](rtnl_neigh* neigh) {
    NeighbourRow row;
    row.interfaceIndex = static_cast<uint32_t>(rtnl_neigh_get_ifindex(neigh));
    row.address = Ipv4Of(rtnl_neigh_get_dst(neigh));
    if (nl_addr* ll = rtnl_neigh_get_lladdr(neigh)) {
      row.physLen = std::min<uint32_t>(nl_addr_get_len(ll), sizeof row.physAddr);
      std::memcpy(row.physAddr, nl_addr_get_binary_addr(ll), row.physLen);
    }
    row.type = typeOfState(rtnl_neigh_get_state(neigh));
    rows.push_back(row);
  });
}

int FlushNeighbourTable(uint32_t interfaceIndex) {
  RouteSocket sock;
  std::vector<uint32_t> addresses;
  int err = forEachIpv4Neighbour(sock, [&](rtnl_neigh* neigh) {
    if (static_cast<uint32_t>(rtnl_neigh_get_ifindex(neigh)) == interfaceIndex) {
      addresses.push_back(Ipv4Of(rtnl_neigh_get_dst(neigh)));
    }
  });
  if (err < 0) return err;
  int result = 0;
  for (uint32_t ip : addresses) {
    int r = DeleteNeighbour(sock, static_cast<int>(interfaceIndex), ip);
    if (r < 0 && result == 0) result = r;  // go on: delete what can be deleted
  }
  return result;
}

int AddStaticArpEntry(const std::string& ipText, const std::string& macText) {
  in_addr ip{};
  if (inet_pton(AF_INET, ipText.c_str(), &ip) != 1) return -NLE_INVAL;
  std::optional<MacAddress> mac = ParseMacText(macText);
  if (!mac) return -NLE_INVAL;

  RouteSocket sock;
  if (!sock.ok()) return -NLE_BAD_SOCK;
  RouteToHost route = LookUpRoute(sock, ip.s_addr, 0);
  if (route.kind != RouteToHost::kOnLink) return -NLE_NOADDR;

  NeighPtr neigh(rtnl_neigh_alloc());
  AddrPtr dst = ipv4Addr(ip.s_addr);
  AddrPtr ll(nl_addr_build(AF_LLC, mac->data(), mac->size()));
  if (!neigh || !dst || !ll) return -NLE_NOMEM;
  rtnl_neigh_set_family(neigh.get(), AF_INET);
  rtnl_neigh_set_ifindex(neigh.get(), route.interfaceIndex);
  int err = rtnl_neigh_set_dst(neigh.get(), dst.get());
  if (err < 0) return err;
  rtnl_neigh_set_lladdr(neigh.get(), ll.get());
  rtnl_neigh_set_state(neigh.get(), NUD_PERMANENT);
  err = rtnl_neigh_add(sock.get(), neigh.get(), NLM_F_CREATE | NLM_F_REPLACE);
  return err < 0 ? err : 0;
}

}  // namespace platform
