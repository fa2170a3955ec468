/*
 * Implements the neighbour table operations the programs call: reading every IPv4 entry as rows,
 * flushing one interface, adding a static entry given as text and restoring a saved static row.
 * Flushing and adding first try the network helper when one is active and fall back to netlink on
 * a fresh RouteSocket when there is none or it gives no result. Restoring goes to netlink only
 * when no helper is active. Each call opens its own socket.
 */
#include "platform/neighbour_table.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <netinet/in.h>
#include <netlink/addr.h>
#include <netlink/errno.h>
#include <netlink/route/neighbour.h>

#include <algorithm>
#include <cstring>

#include "platform/arp_packet.h"
#include "platform/neighbour_netlink.h"
#include "platform/net_helper_calls.h"
#include "platform/net_means.h"

namespace platform {
namespace {

// NUD_PERMANENT wins over any other bit; the live states count as dynamic, while incomplete,
// failed, noarp and none map to invalid, so NUD_FAILED gives kNeighbourInvalid.
int TypeOfState(int state) {
  if (state & NUD_PERMANENT) return kNeighbourStatic;
  if (state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE)) return kNeighbourDynamic;
  return kNeighbourInvalid;
}

}  // namespace

int ReadNeighbourTable(std::vector<NeighbourRow>& rows) {
  // Cleared first, so a walk that fails before the dump leaves rows empty.
  rows.clear();
  RouteSocket sock;
  return ForEachIpv4Neighbour(sock, [&](rtnl_neigh* neigh) {
    NeighbourRow row;
    row.interfaceIndex = static_cast<uint32_t>(rtnl_neigh_get_ifindex(neigh));
    row.address = Ipv4Of(rtnl_neigh_get_dst(neigh));
    if (nl_addr* ll = rtnl_neigh_get_lladdr(neigh)) {
      // Clamped to physAddr, so a longer link-layer address is cut to its size.
      row.physLen = std::min<uint32_t>(nl_addr_get_len(ll), sizeof row.physAddr);
      std::memcpy(row.physAddr, nl_addr_get_binary_addr(ll), row.physLen);
    }
    row.type = TypeOfState(rtnl_neigh_get_state(neigh));
    rows.push_back(row);
  });
}

int FlushNeighbourTable(uint32_t interfaceIndex) {
  if (NetHelperConnection* helper = detail::ActiveNetHelper()) {
    if (std::optional<int> result = FlushThroughHelper(*helper, interfaceIndex)) return *result;
  }
  RouteSocket sock;
  // false: the direct flush removes permanent entries as well as learnt ones.
  return FlushNeighbours(sock, static_cast<int>(interfaceIndex), false);
}

int AddStaticArpEntry(const std::string& ipText, const std::string& macText) {
  if (NetHelperConnection* helper = detail::ActiveNetHelper()) {
    if (std::optional<int> result = AddStaticThroughHelper(*helper, ipText, macText)) return *result;
  }
  in_addr ip{};
  // inet_pton writes network byte order into s_addr, the order the netlink calls take.
  if (inet_pton(AF_INET, ipText.c_str(), &ip) != 1) return -NLE_INVAL;
  std::optional<MacAddress> mac = ParseMacText(macText);
  if (!mac) return -NLE_INVAL;

  RouteSocket sock;
  if (!sock.ok()) return -NLE_BAD_SOCK;
  RouteToHost route = LookUpRoute(sock, ip.s_addr, 0);
  // Only an on-link route names the interface the entry belongs on; an own address, a gateway
  // route, no route and a failed lookup all give -NLE_NOADDR.
  if (route.kind != RouteToHost::kOnLink) return -NLE_NOADDR;
  return AddPermanentNeighbour(sock, route.interfaceIndex, ip.s_addr, mac->data(), static_cast<uint32_t>(mac->size()));
}

int RestoreStaticEntry(const NeighbourRow& row) {
  // The helper's flush keeps every permanent entry, so through it nothing
  // was removed and there is nothing to put back; the helper offers no way
  // to place an entry on a named interface either.
  if (detail::ActiveNetHelper() != nullptr) return 0;
  RouteSocket sock;
  // The clamp keeps a row's stated length from reading past physAddr.
  return AddPermanentNeighbour(sock, static_cast<int>(row.interfaceIndex), row.address, row.physAddr,
                               std::min<uint32_t>(row.physLen, sizeof row.physAddr));
}

}  // namespace platform
