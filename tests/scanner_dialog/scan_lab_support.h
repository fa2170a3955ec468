#pragma once
// Helpers of the tests that scan the lab from its scanner namespace.
#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "platform/wire/address_text.h"
#include "platform/network/local_host.h"
#include "platform/netcore/neighbour_netlink.h"
#include "platform/network/neighbour_table.h"
#include "tests/netlab/lab_topology.h"

namespace scanlab {

// A user's own static entries, one per scanner interface, for addresses
// that no lab host holds.
inline constexpr const char* kUserStatic[][2] = {{netlab::kUserStaticLan1, "02-4C-54-01-00-77"},
                                                 {netlab::kUserStaticLan2, "02-4C-54-02-00-77"}};

// True inside the lab's scanner namespace: it alone holds the scanner's
// first address. Nothing may be scanned anywhere else.
inline bool InScannerNamespace() {
  const std::vector<uint32_t> own = platform::OwnIpv4Addresses();
  return std::find(own.begin(), own.end(), inet_addr(netlab::kScannerLan1.ip)) != own.end();
}

inline int AddUserStaticEntries() {
  for (const auto& entry : kUserStatic) {
    if (const int error = platform::AddStaticArpEntry(entry[0], entry[1]); error != 0) return error;
  }
  return 0;
}

// Takes the user's entries away again, so that later tests in the same
// namespace do not find answers for addresses that nobody holds.
inline void RemoveUserStaticEntries() {
  platform::RouteSocket socket;
  for (const auto& entry : kUserStatic) {
    for (const char* name : {"eth0", "eth1"}) {
      platform::DeleteNeighbour(socket, static_cast<int>(if_nametoindex(name)), inet_addr(entry[0]));
    }
  }
}

// The static rows of the neighbour table as "address mac interface", sorted.
inline std::vector<std::string> StaticEntries() {
  std::vector<platform::NeighbourRow> rows;
  std::vector<std::string> entries;
  if (platform::ReadNeighbourTable(rows) != 0) return {"unreadable"};
  for (const platform::NeighbourRow& row : rows) {
    if (row.type != platform::kNeighbourStatic) continue;
    entries.push_back(platform::DottedTextOfNetworkOrder(row.address) + " " +
                      platform::MacText(std::span(row.physAddr).first(6)) + " if" +
                      std::to_string(row.interfaceIndex));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace scanlab
