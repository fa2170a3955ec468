#include "platform/network/neighbour_table.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>

#include "platform/wire/arp_packet.h"
#include "platform/netcore/neighbour_netlink.h"
#include "platform/network/net_helper_calls.h"
#include "platform/network/net_means.h"

namespace platform {
namespace {

int TypeOfState(int state) {
  if (state & NUD_PERMANENT) return kNeighbourStatic;
  if (state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE)) return kNeighbourDynamic;
  return kNeighbourInvalid;
}

// A permanent entry where nothing but what the kernel learnt stands: an
// entry someone else made is never changed, and the same one again is done.
int AddUnlessTaken(RouteSocket& sock, int interfaceIndex, uint32_t ip, std::span<const uint8_t> hardware,
                   int takenResult) {
  int error = 0;
  switch (PlaceStaticEntry(sock, interfaceIndex, ip, hardware, &error)) {
    case StaticPlacement::kMade:
    case StaticPlacement::kAlreadyThere: return 0;
    case StaticPlacement::kTaken: return takenResult;
    case StaticPlacement::kFailed: break;
  }
  return error;
}

}  // namespace

int ReadNeighbourTable(std::vector<NeighbourRow>& rows) {
  rows.clear();
  RouteSocket sock;
  std::vector<rtnl::Neighbour> entries;
  if (const int error = ReadIpv4Neighbours(sock, &entries); error != 0) return error;
  for (const rtnl::Neighbour& entry : entries) {
    NeighbourRow row;
    row.interfaceIndex = static_cast<uint32_t>(entry.interfaceIndex);
    row.address = entry.destination;
    row.physLen = entry.hardware.length;
    std::copy_n(entry.hardware.bytes.begin(), row.physLen, row.physAddr);
    row.type = TypeOfState(entry.state);
    rows.push_back(row);
  }
  return 0;
}

int FlushNeighbourTable(uint32_t interfaceIndex) {
  if (NetHelperConnection* helper = detail::ActiveNetHelper()) {
    if (std::optional<int> result = FlushThroughHelper(*helper, interfaceIndex)) return *result;
  }
  RouteSocket sock;
  return FlushNeighbours(sock, static_cast<int>(interfaceIndex));
}

int AddStaticArpEntry(const std::string& ipText, const std::string& macText) {
  if (NetHelperConnection* helper = detail::ActiveNetHelper()) {
    if (std::optional<int> result = AddStaticThroughHelper(*helper, ipText, macText)) return *result;
  }
  in_addr ip{};
  if (inet_pton(AF_INET, ipText.c_str(), &ip) != 1) return -EINVAL;
  std::optional<MacAddress> mac = ParseMacText(macText);
  if (!mac) return -EINVAL;

  RouteSocket sock;
  if (!sock.ok()) return -EBADF;
  RouteToHost route = LookUpRoute(sock, ip.s_addr, 0);
  if (route.kind != RouteToHost::kOnLink) return -EHOSTUNREACH;
  return AddUnlessTaken(sock, route.interfaceIndex, ip.s_addr, *mac, kStaticEntryRefused);
}

int RestoreStaticEntry(const NeighbourRow& row) {
  // Through the helper nothing can be put back on a named interface, and
  // nothing needs to be: no flush removes a permanent entry.
  if (detail::ActiveNetHelper() != nullptr) return 0;
  RouteSocket sock;
  if (!sock.ok()) return -EBADF;
  const std::span<const uint8_t> hardware(row.physAddr, std::min<uint32_t>(row.physLen, sizeof row.physAddr));
  // An entry that stands there now is left as it is, whatever it holds.
  return AddUnlessTaken(sock, static_cast<int>(row.interfaceIndex), row.address, hardware, 0);
}

}  // namespace platform
