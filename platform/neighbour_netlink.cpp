/*
 * Talks to the kernel's rtnetlink through libnl on a RouteSocket: route lookups, single neighbour
 * reads, deletions, permanent additions and walks over the IPv4 neighbour cache. The requests come
 * ready built from the neighbour_requests functions and are only sent here. Single-answer queries
 * go through RequestOne, which installs temporary callbacks on the socket and restores the
 * defaults before it returns. Changes go through SendRequest and wait only for the
 * acknowledgement. Table walks fill a libnl neighbour cache and hand each IPv4 entry to a visitor.
 * Each function that takes a RouteSocket checks ok() first, directly or through
 * ForEachIpv4Neighbour, so an unconnected socket yields -NLE_BAD_SOCK or an empty result.
 */
#include "platform/neighbour_netlink.h"
#include "platform/neighbour_requests.h"
#include "platform/netlink_objects.h"

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <netlink/addr.h>
#include <netlink/cache.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/neighbour.h>
#include <netlink/route/nexthop.h>
#include <netlink/route/route.h>
#include <netlink/route/rtnl.h>
#include <netlink/socket.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
namespace {

// Sends one "get" request and hands the answer to parse. The kernel answers
// with one message and then its acknowledgement, or with an error alone;
// both are read, so the next request on the same socket starts clean (libnl
// matches sequence numbers). Returns 0 or a libnl error; when the kernel
// answered with an error, *kernelErrno holds it (the request was answered),
// else it stays 0 (the exchange itself failed).
template <typename Parse>
int RequestOne(nl_sock* sock, MsgPtr msg, Parse parse, int* kernelErrno = nullptr) {
  // nl_send_auto completes the header (port and sequence number) before sending.
  int err = nl_send_auto(sock, msg.get());
  // The message is released right after the send, whether or not it worked; after a send error no
  // answer is read.
  msg.reset();
  if (err < 0) return err;
  // Adapts libnl's C callback to the templated parse: arg is the address of the local parse, which
  // outlives the receive because the callbacks are reset below before returning.
  auto call = [](nl_msg* m, void* arg) -> int {
    (*static_cast<Parse*>(arg))(nlmsg_hdr(m));
    return NL_OK;
  };
  int answered = 0;
  // nlmsgerr carries the kernel's errno negated, so this stores it positive (an error field of
  // -ENETUNREACH becomes ENETUNREACH) and stops reading.
  auto noteError = [](sockaddr_nl*, nlmsgerr* e, void* arg) -> int {
    *static_cast<int*>(arg) = -e->error;
    return NL_STOP;
  };
  // Both callbacks point at locals of this frame; no path returns between here and the reset on
  // the next lines, so the socket never keeps a dangling callback.
  nl_socket_modify_cb(sock, NL_CB_VALID, NL_CB_CUSTOM, call, &parse);
  nl_socket_modify_err_cb(sock, NL_CB_CUSTOM, noteError, &answered);
  err = nl_recvmsgs_default(sock);
  nl_socket_modify_cb(sock, NL_CB_VALID, NL_CB_DEFAULT, nullptr, nullptr);
  nl_socket_modify_err_cb(sock, NL_CB_DEFAULT, nullptr, nullptr);
  // After the answer the acknowledgement is still queued; reading it here keeps it from being
  // taken as the answer to the next request on this socket.
  if (err >= 0) err = nl_wait_for_ack(sock);
  // answered stays 0 unless the error callback ran, which is how callers tell a kernel refusal
  // from a failed exchange.
  if (kernelErrno != nullptr) *kernelErrno = answered;
  return err < 0 ? err : 0;
}

}  // namespace

// Yields 0 for a null address, another family or a length other than 4; the bytes are copied as
// they are, so the result stays in network byte order.
uint32_t Ipv4Of(nl_addr* a) {
  uint32_t ip = 0;
  if (a && nl_addr_get_family(a) == AF_INET && nl_addr_get_len(a) == sizeof ip) {
    std::memcpy(&ip, nl_addr_get_binary_addr(a), sizeof ip);
  }
  return ip;
}

// Only a connected socket is kept; an allocation or connect failure leaves ok() false.
RouteSocket::RouteSocket() {
  SockPtr s(nl_socket_alloc());
  if (s && nl_connect(s.get(), NETLINK_ROUTE) == 0) sock_ = std::move(s);
}

RouteSocket::~RouteSocket() = default;

// For changes whose only answer is the acknowledgement; a kernel refusal comes back from
// nl_wait_for_ack as a negative libnl error.
int SendRequest(RouteSocket& sock, MsgPtr msg) {
  if (!sock.ok()) return -NLE_BAD_SOCK;
  int err = nl_send_auto(sock.get(), msg.get());
  msg.reset();
  if (err >= 0) err = nl_wait_for_ack(sock.get());
  return err < 0 ? err : 0;
}

RouteToHost LookUpRoute(RouteSocket& sock, uint32_t destIp, uint32_t sourceIp) {
  RouteToHost result;
  // Starts as kLookupFailed, so an early return, or a reply that never parses, reports that the
  // kernel could not be asked.
  result.kind = RouteToHost::kLookupFailed;
  if (!sock.ok()) return result;
  MsgPtr msg;
  if (BuildRouteQuery(destIp, sourceIp, &msg) < 0) return result;
  int kernelErrno = 0;
  const int err = RequestOne(
      sock.get(), std::move(msg),
      [&](nlmsghdr* hdr) {
        rtnl_route* parsed = nullptr;
        if (rtnl_route_parse(hdr, &parsed) < 0 || !parsed) return;
        const RoutePtr owned(parsed);
        rtnl_route* route = owned.get();
        // Once a route parses the kernel has answered, so the default drops to kNoRoute and only
        // the cases below raise it.
        result.kind = RouteToHost::kNoRoute;
        result.preferredSource = Ipv4Of(rtnl_route_get_pref_src(route));
        // Only the first next hop is consulted; a route without next hops can still be local, but
        // never on-link or via a gateway.
        rtnl_nexthop* nh = rtnl_route_get_nnexthops(route) > 0 ? rtnl_route_nexthop_n(route, 0) : nullptr;
        int type = rtnl_route_get_type(route);
        if (type == RTN_LOCAL) {
          result.kind = RouteToHost::kOwnAddress;
        } else if (type == RTN_UNICAST && nh && rtnl_route_nh_get_ifindex(nh) > 0) {
          result.interfaceIndex = rtnl_route_nh_get_ifindex(nh);
          // A gateway on the hop decides the kind: a default route through a router gives
          // kViaGateway, a connected subnet route gives kOnLink.
          result.kind = rtnl_route_nh_get_gateway(nh) ? RouteToHost::kViaGateway : RouteToHost::kOnLink;
        }
        // Broadcast, multicast, blackhole and unreachable routes name no single
        // host that could answer: they stay kNoRoute.
      },
      &kernelErrno);
  // The kernel's "no route" (unreachable, prohibited, blackhole) is an answer.
  if (err < 0 && kernelErrno != 0) result.kind = RouteToHost::kNoRoute;
  return result;
}

std::optional<NeighbourEntry> GetNeighbour(RouteSocket& sock, int interfaceIndex, uint32_t ip,
                                           int* error) {
  // Cleared first, so nothing returned with *error 0 means the kernel holds no entry.
  if (error) *error = 0;
  if (!sock.ok()) {
    if (error) *error = -NLE_BAD_SOCK;
    return std::nullopt;
  }
  MsgPtr msg;
  if (const int built = BuildNeighbourQuery(interfaceIndex, ip, &msg); built < 0) {
    if (error) *error = built;
    return std::nullopt;
  }
  std::optional<NeighbourEntry> found;
  int err = RequestOne(sock.get(), std::move(msg), [&](nlmsghdr* hdr) {
    rtnl_neigh* parsed = nullptr;
    if (rtnl_neigh_parse(hdr, &parsed) < 0 || !parsed) return;
    const NeighPtr owned(parsed);
    rtnl_neigh* neigh = owned.get();
    NeighbourEntry e;
    e.state = rtnl_neigh_get_state(neigh);
    if (nl_addr* ll = rtnl_neigh_get_lladdr(neigh)) {
      // Clamped to the 8-byte buffer: a 20-byte link-layer address keeps its first 8 bytes and
      // never overruns hardwareAddr.
      e.hardwareLen = std::min<uint32_t>(nl_addr_get_len(ll), sizeof e.hardwareAddr);
      std::memcpy(e.hardwareAddr, nl_addr_get_binary_addr(ll), e.hardwareLen);
    }
    found = e;
  });
  // The not-found answer leaves *error at 0; any error, not-found included, returns nothing even
  // if a message was parsed.
  if (err < 0 && err != -NLE_OBJ_NOTFOUND && error) *error = err;
  return err < 0 ? std::nullopt : found;
}

int DeleteNeighbour(RouteSocket& sock, int interfaceIndex, uint32_t ip) {
  if (!sock.ok()) return -NLE_BAD_SOCK;
  MsgPtr msg;
  int err = BuildDeleteNeighbourRequest(interfaceIndex, ip, &msg);
  if (err >= 0) err = SendRequest(sock, std::move(msg));
  if (err == -NLE_OBJ_NOTFOUND) err = 0;  // someone else removed it first
  return err < 0 ? err : 0;
}

// Dumps the whole neighbour table into a cache and visits only AF_INET entries; the pointers
// handed to visit are valid only during the call, because the cache is freed on return.
int ForEachIpv4Neighbour(RouteSocket& sock, const std::function<void(rtnl_neigh*)>& visit) {
  if (!sock.ok()) return -NLE_BAD_SOCK;
  nl_cache* raw = nullptr;
  const int err = rtnl_neigh_alloc_cache(sock.get(), &raw);
  if (err < 0) return err;
  const CachePtr cache(raw);
  for (nl_object* obj = nl_cache_get_first(cache.get()); obj; obj = nl_cache_get_next(obj)) {
    // The cache's objects are neighbour objects, so the cast only reinterprets the pointer.
    auto* neigh = reinterpret_cast<rtnl_neigh*>(obj);
    if (rtnl_neigh_get_family(neigh) == AF_INET) visit(neigh);
  }
  return 0;
}

// The walk only collects addresses; the deletes run after ForEachIpv4Neighbour has returned and
// released its cache.
int FlushNeighbours(RouteSocket& sock, int interfaceIndex, bool keepPermanent) {
  std::vector<uint32_t> addresses;
  int err = ForEachIpv4Neighbour(sock, [&](rtnl_neigh* neigh) {
    if (rtnl_neigh_get_ifindex(neigh) != interfaceIndex) return;
    // With keepPermanent, entries carrying NUD_PERMANENT stay; entries in every other state are
    // deleted.
    if (keepPermanent && (rtnl_neigh_get_state(neigh) & NUD_PERMANENT)) return;
    addresses.push_back(Ipv4Of(rtnl_neigh_get_dst(neigh)));
  });
  if (err < 0) return err;
  int result = 0;
  for (uint32_t ip : addresses) {
    int r = DeleteNeighbour(sock, interfaceIndex, ip);
    if (r < 0 && result == 0) result = r;  // go on: delete what can be deleted
  }
  // Only the first delete error is reported; later failures are not.
  return result;
}

int AddPermanentNeighbour(RouteSocket& sock, int interfaceIndex, uint32_t ip, const uint8_t* hardware,
                          uint32_t hardwareLen) {
  if (!sock.ok()) return -NLE_BAD_SOCK;
  MsgPtr msg;
  const int err = BuildAddPermanentNeighbourRequest(interfaceIndex, ip, hardware, hardwareLen, &msg);
  return err < 0 ? err : SendRequest(sock, std::move(msg));
}

// Counts IPv4 entries on every interface and in every state.
std::optional<int> CountIpv4Neighbours(RouteSocket& sock) {
  int count = 0;
  if (ForEachIpv4Neighbour(sock, [&](rtnl_neigh*) { ++count; }) < 0) return std::nullopt;
  return count;
}

// Reads gc_thresh3 of the IPv4 table named arp_cache from a dump of the neighbour tables; messages
// that do not parse or lack the name or the threshold are skipped, and a later match would
// overwrite an earlier one.
std::optional<int> ArpTableHardLimit(RouteSocket& sock) {
  if (!sock.ok()) return std::nullopt;
  if (nl_rtgen_request(sock.get(), RTM_GETNEIGHTBL, AF_INET, NLM_F_DUMP) < 0) return std::nullopt;
  std::optional<int> limit;
  auto parse = [](nl_msg* m, void* arg) -> int {
    nlattr* attrs[NDTA_MAX + 1] = {};
    if (nlmsg_parse(nlmsg_hdr(m), sizeof(ndtmsg), attrs, NDTA_MAX, nullptr) < 0) return NL_OK;
    if (attrs[NDTA_NAME] == nullptr || attrs[NDTA_THRESH3] == nullptr) return NL_OK;
    if (nla_strcmp(attrs[NDTA_NAME], "arp_cache") != 0) return NL_OK;
    *static_cast<std::optional<int>*>(arg) = static_cast<int>(nla_get_u32(attrs[NDTA_THRESH3]));
    return NL_OK;
  };
  nl_socket_modify_cb(sock.get(), NL_CB_VALID, NL_CB_CUSTOM, parse, &limit);
  const int err = nl_recvmsgs_default(sock.get());
  nl_socket_modify_cb(sock.get(), NL_CB_VALID, NL_CB_DEFAULT, nullptr, nullptr);
  // Nothing when reading failed, and also when no arp_cache table carried the threshold, since
  // limit was never set.
  if (err < 0) return std::nullopt;
  return limit;
}

}  // namespace platform
