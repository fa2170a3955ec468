#pragma once
// Helpers of the tests that scan the lab from its scanner namespace.
#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/local_host.h"
#include "platform/neighbour_netlink.h"
#include "platform/neighbour_table.h"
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
    char text[80];
    const in_addr address{row.address};
    std::snprintf(text, sizeof text, "%s %02X-%02X-%02X-%02X-%02X-%02X if%u", inet_ntoa(address), row.physAddr[0],
                  row.physAddr[1], row.physAddr[2], row.physAddr[3], row.physAddr[4], row.physAddr[5],
                  row.interfaceIndex);
    entries.push_back(text);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace scanlab
