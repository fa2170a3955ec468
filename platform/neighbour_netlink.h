#pragma once
// Route and neighbour queries shared by the ARP query and the neighbour
// table. Internal to platform/: the programs use arp.h and
// neighbour_table.h. Addresses in network byte order.
#include <cstdint>
#include <optional>
#include <vector>

struct nl_sock;
struct nl_addr;

namespace platform {

// How the kernel would send to one IPv4 address.
struct RouteToHost {
  // kLookupFailed: the kernel could not be asked (no descriptor, a netlink
  // error); every other kind is the kernel's answer.
  enum Kind { kOnLink, kOwnAddress, kViaGateway, kNoRoute, kLookupFailed };
  Kind kind = kNoRoute;
  int interfaceIndex = 0;  // output interface when on-link
  uint32_t preferredSource = 0;
};

// One neighbour entry as the kernel holds it.
struct NeighbourEntry {
  int state = 0;  // NUD_* bits
  uint8_t hardwareAddr[8] = {};
  uint32_t hardwareLen = 0;
};

// An rtnetlink socket, connected on construction; ok() tells whether it is.
class RouteSocket {
 public:
  RouteSocket();
  ~RouteSocket();
  RouteSocket(const RouteSocket&) = delete;
  RouteSocket& operator=(const RouteSocket&) = delete;
  bool ok() const { return sock_ != nullptr; }
  nl_sock* get() const { return sock_; }

 private:
  nl_sock* sock_ = nullptr;
};

// The kernel's route for destIp (RTM_GETROUTE), as "ip route get" shows it.
// sourceIp 0 lets the kernel choose.
RouteToHost LookUpRoute(RouteSocket& sock, uint32_t destIp, uint32_t sourceIp);

// Reads one entry (RTM_GETNEIGH for ip on interfaceIndex): the entry, nothing
// when the kernel holds none, or nothing with *error set when the query
// failed.
std::optional<NeighbourEntry> GetNeighbour(RouteSocket& sock, int interfaceIndex, uint32_t ip,
                                           int* error = nullptr);

// The IPv4 address a libnl address holds, 0 when it holds none.
uint32_t Ipv4Of(nl_addr* addr);

// Deletes one entry; 0 when it is gone (also when it was not there).
int DeleteNeighbour(RouteSocket& sock, int interfaceIndex, uint32_t ip);

}  // namespace platform
