#pragma once
// Route and neighbour queries and changes shared by the ARP query, the
// neighbour table and the network helper, on one RouteSocket. Internal to
// platform/ and the helper: the programs use arp.h and neighbour_table.h.
// Errors are negative errno values; addresses in network byte order.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/netcore/route_socket.h"
#include "platform/wire/rtnetlink_messages.h"

namespace platform {

// How the kernel would send to one IPv4 address.
struct RouteToHost {
  // kLookupFailed: the kernel could not be asked (no descriptor, a netlink
  // error) or refused for want of its own resources (KindOfRefusedLookup);
  // every other kind is the kernel's answer.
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
  bool learntByKernel = true;  // LearntByKernel
};

// True for an entry the kernel learnt by itself, the only kind that a flush
// deletes or a static entry replaces. Not for an administrator's permanent
// or noarp entry, nor for one that a bridge, a routing daemon or another
// control plane put in (externally learnt) or has the kernel keep resolved
// (managed): those belong to someone who meant them.
bool LearntByKernel(const rtnl::Neighbour& entry);

// What stands where a static entry binding ip to a hardware address would
// go, on the interface.
enum class StaticPlace {
  kNone,        // no entry
  kLearnt,      // one the kernel learnt: the static one replaces it
  kSame,        // an entry the kernel did not learn, with that address: nothing to do
  kTaken,       // an entry the kernel did not learn, with another address: it stays
  kUnreadable,  // the entry could not be read (*error says why)
};
StaticPlace ReadStaticPlace(RouteSocket& sock, int interfaceIndex, uint32_t ip, std::span<const uint8_t> hardware,
                            int* error = nullptr);

// What became of a static entry binding ip to a hardware address.
enum class StaticPlacement { kMade, kAlreadyThere, kTaken, kFailed };

// Makes the static entry unless an entry the kernel did not learn stands
// there (kAlreadyThere with the same address, else kTaken). Where there is
// none it is created only while there is still none, so that an entry
// someone makes meanwhile is looked at again, not replaced; a learnt one it
// replaces. kFailed with *error (a negative errno) when the entry could not
// be read or the kernel refused. Needs CAP_NET_ADMIN.
StaticPlacement PlaceStaticEntry(RouteSocket& sock, int interfaceIndex, uint32_t ip, std::span<const uint8_t> hardware,
                                 int* error = nullptr);

// The kernel's route for destIp (RTM_GETROUTE), as "ip route get" shows it.
// sourceIp 0 lets the kernel choose.
RouteToHost LookUpRoute(RouteSocket& sock, uint32_t destIp, uint32_t sourceIp);

// What the kernel's answer to that lookup means: its own address, on-link
// through the first path's interface, through a gateway, or no single host
// that could answer (broadcast, multicast, blackhole, unreachable).
RouteToHost RouteToHostOf(const rtnl::Route& answer);

// What the kernel's refusal of that lookup (a negative errno) says. The
// errors of a route that leads nowhere are its answer, kNoRoute: no route or
// a throw route with nothing behind it (ENETUNREACH), an unreachable route
// (EHOSTUNREACH), a prohibit route (EACCES), a blackhole route (EINVAL), a
// throw route as the table gives it (EAGAIN); policy rules of the same kinds
// give the same errors. Any other (ENOBUFS, ENOMEM, ...) says nothing about
// the host: kLookupFailed.
RouteToHost::Kind KindOfRefusedLookup(int error);

// Reads one entry (RTM_GETNEIGH for ip on interfaceIndex): the entry, nothing
// when the kernel holds none, or nothing with *error set when the query
// failed.
std::optional<NeighbourEntry> GetNeighbour(RouteSocket& sock, int interfaceIndex, uint32_t ip,
                                           int* error = nullptr);

// Deletes one entry; 0 when it is gone (also when it was not there).
int DeleteNeighbour(RouteSocket& sock, int interfaceIndex, uint32_t ip);

// The IPv4 entries of the table, in the kernel's order. 0 with *entries, or
// a negative errno when the table could not be read.
int ReadIpv4Neighbours(RouteSocket& sock, std::vector<rtnl::Neighbour>* entries);

// The IPv4 entries of this network namespace's neighbour table.
std::optional<int> CountIpv4Neighbours(RouteSocket& sock);

// The kernel's hard limit of the ARP table (gc_thresh3), as the table itself
// reports it (RTM_GETNEIGHTBL): the /proc setting exists only in the initial
// network namespace, the table answers in every one.
std::optional<int> ArpTableHardLimit(RouteSocket& sock);

// Deletes the IPv4 entries of one interface that the kernel learnt
// (LearntByKernel); every other entry stays. 0 on success; deletes what it
// can when one fails.
int FlushNeighbours(RouteSocket& sock, int interfaceIndex);


}  // namespace platform
