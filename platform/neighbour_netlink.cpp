#include "platform/neighbour_netlink.h"
#include "platform/netlink_address.h"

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

struct NeighDeleter {
  void operator()(rtnl_neigh* n) const { rtnl_neigh_put(n); }
};
using NeighPtr = std::unique_ptr<rtnl_neigh, NeighDeleter>;

// Sends one "get" request and hands the answer to parse. The kernel answers
// with one message and then its acknowledgement, or with an error alone;
// both are read, so the next request on the same socket starts clean (libnl
// matches sequence numbers). Returns 0 or a libnl error; when the kernel
// answered with an error, *kernelErrno holds it (the request was answered),
// else it stays 0 (the exchange itself failed).
template <typename Parse>
int requestOne(nl_sock* sock, nl_msg* msg, Parse parse, int* kernelErrno = nullptr) {
  int err = nl_send_auto(sock, msg);
  nlmsg_free(msg);
  if (err < 0) return err;
  auto call = [](nl_msg* m, void* arg) -> int {
    (*static_cast<Parse*>(arg))(nlmsg_hdr(m));
    return NL_OK;
  };
  int answered = 0;
  auto noteError = [](sockaddr_nl*, nlmsgerr* e, void* arg) -> int {
    *static_cast<int*>(arg) = -e->error;
    return NL_STOP;
  };
  nl_socket_modify_cb(sock, NL_CB_VALID, NL_CB_CUSTOM, call, &parse);
  nl_socket_modify_err_cb(sock, NL_CB_CUSTOM, noteError, &answered);
  err = nl_recvmsgs_default(sock);
  nl_socket_modify_cb(sock, NL_CB_VALID, NL_CB_DEFAULT, nullptr, nullptr);
  nl_socket_modify_err_cb(sock, NL_CB_DEFAULT, nullptr, nullptr);
  if (err >= 0) err = nl_wait_for_ack(sock);
  if (kernelErrno != nullptr) *kernelErrno = answered;
  return err < 0 ? err : 0;
}

}  // namespace

uint32_t Ipv4Of(nl_addr* a) {
  uint32_t ip = 0;
  if (a && nl_addr_get_family(a) == AF_INET && nl_addr_get_len(a) == sizeof ip) {
    std::memcpy(&ip, nl_addr_get_binary_addr(a), sizeof ip);
  }
  return ip;
}

RouteSocket::RouteSocket() {
  nl_sock* s = nl_socket_alloc();
  if (!s) return;
  if (nl_connect(s, NETLINK_ROUTE) < 0) {
    nl_socket_free(s);
    return;
  }
  sock_ = s;
}

RouteSocket::~RouteSocket() {
  if (sock_) nl_socket_free(sock_);  // also closes it
}

RouteToHost LookUpRoute(RouteSocket& sock, uint32_t destIp, uint32_t sourceIp) {
  RouteToHost result;
  result.kind = RouteToHost::kLookupFailed;
  if (!sock.ok()) return result;
  nl_msg* msg = nlmsg_alloc_simple(RTM_GETROUTE, 0);
  if (!msg) return result;
  rtmsg rtm{};
  rtm.rtm_family = AF_INET;
  rtm.rtm_dst_len = 32;
  rtm.rtm_src_len = sourceIp ? 32 : 0;
  if (nlmsg_append(msg, &rtm, sizeof rtm, NLMSG_ALIGNTO) < 0 ||
      nla_put(msg, RTA_DST, sizeof destIp, &destIp) < 0 ||
      (sourceIp && nla_put(msg, RTA_SRC, sizeof sourceIp, &sourceIp) < 0)) {
    nlmsg_free(msg);
    return result;
  }
  int kernelErrno = 0;
  const int err = requestOne(
      sock.get(), msg,
      [&](nlmsghdr* hdr) {
        rtnl_route* route = nullptr;
        if (rtnl_route_parse(hdr, &route) < 0 || !route) return;
        result.kind = RouteToHost::kNoRoute;
        result.preferredSource = Ipv4Of(rtnl_route_get_pref_src(route));
        rtnl_nexthop* nh = rtnl_route_get_nnexthops(route) > 0 ? rtnl_route_nexthop_n(route, 0) : nullptr;
        int type = rtnl_route_get_type(route);
        if (type == RTN_LOCAL) {
          result.kind = RouteToHost::kOwnAddress;
        } else if (type == RTN_UNICAST && nh && rtnl_route_nh_get_ifindex(nh) > 0) {
          result.interfaceIndex = rtnl_route_nh_get_ifindex(nh);
          result.kind = rtnl_route_nh_get_gateway(nh) ? RouteToHost::kViaGateway : RouteToHost::kOnLink;
        }
        // Broadcast, multicast, blackhole and unreachable routes name no single
        // host that could answer: they stay kNoRoute.
        rtnl_route_put(route);
      },
      &kernelErrno);
  // The kernel's "no route" (unreachable, prohibited, blackhole) is an answer.
  if (err < 0 && kernelErrno != 0) result.kind = RouteToHost::kNoRoute;
  return result;
}

std::optional<NeighbourEntry> GetNeighbour(RouteSocket& sock, int interfaceIndex, uint32_t ip,
                                           int* error) {
  if (error) *error = 0;
  if (!sock.ok()) {
    if (error) *error = -NLE_BAD_SOCK;
    return std::nullopt;
  }
  nl_msg* msg = nlmsg_alloc_simple(RTM_GETNEIGH, 0);
  if (!msg) {
    if (error) *error = -NLE_NOMEM;
    return std::nullopt;
  }
  ndmsg ndm{};
  ndm.ndm_family = AF_INET;
  ndm.ndm_ifindex = interfaceIndex;
  if (nlmsg_append(msg, &ndm, sizeof ndm, NLMSG_ALIGNTO) < 0 ||
      nla_put(msg, NDA_DST, sizeof ip, &ip) < 0) {
    nlmsg_free(msg);
    if (error) *error = -NLE_NOMEM;
    return std::nullopt;
  }
  std::optional<NeighbourEntry> found;
  int err = requestOne(sock.get(), msg, [&](nlmsghdr* hdr) {
    rtnl_neigh* neigh = nullptr;
    if (rtnl_neigh_parse(hdr, &neigh) < 0 || !neigh) return;
    NeighbourEntry e;
    e.state = rtnl_neigh_get_state(neigh);
    if (nl_addr* ll = rtnl_neigh_get_lladdr(neigh)) {
      e.hardwareLen = std::min<uint32_t>(nl_addr_get_len(ll), sizeof e.hardwareAddr);
      std::memcpy(e.hardwareAddr, nl_addr_get_binary_addr(ll), e.hardwareLen);
    }
    found = e;
    rtnl_neigh_put(neigh);
  });
  if (err < 0 && err != -NLE_OBJ_NOTFOUND && error) *error = err;
  return err < 0 ? std::nullopt : found;
}

int DeleteNeighbour(RouteSocket& sock, int interfaceIndex, uint32_t ip) {
  if (!sock.ok()) return -NLE_BAD_SOCK;
  rtnl_neigh* neigh = rtnl_neigh_alloc();
  if (!neigh) return -NLE_NOMEM;
  AddrPtr dst = ipv4Addr(ip);
  rtnl_neigh_set_family(neigh, AF_INET);
  rtnl_neigh_set_ifindex(neigh, interfaceIndex);
  int err = dst ? rtnl_neigh_set_dst(neigh, dst.get()) : -NLE_NOMEM;
  if (err >= 0) err = rtnl_neigh_delete(sock.get(), neigh, 0);
  rtnl_neigh_put(neigh);
  if (err == -NLE_OBJ_NOTFOUND) err = 0;  // someone else removed it first
  return err < 0 ? err : 0;
}

int ForEachIpv4Neighbour(RouteSocket& sock, const std::function<void(rtnl_neigh*)>& visit) {
  if (!sock.ok()) return -NLE_BAD_SOCK;
  nl_cache* raw = nullptr;
  int err = rtnl_neigh_alloc_cache(sock.get(), &raw);
  if (err < 0) return err;
  for (nl_object* obj = nl_cache_get_first(raw); obj; obj = nl_cache_get_next(obj)) {
    auto* neigh = reinterpret_cast<rtnl_neigh*>(obj);
    if (rtnl_neigh_get_family(neigh) == AF_INET) visit(neigh);
  }
  nl_cache_free(raw);
  return 0;
}

int FlushNeighbours(RouteSocket& sock, int interfaceIndex, bool keepPermanent) {
  std::vector<uint32_t> addresses;
  int err = ForEachIpv4Neighbour(sock, [&](rtnl_neigh* neigh) {
    if (rtnl_neigh_get_ifindex(neigh) != interfaceIndex) return;
    if (keepPermanent && (rtnl_neigh_get_state(neigh) & NUD_PERMANENT)) return;
    addresses.push_back(Ipv4Of(rtnl_neigh_get_dst(neigh)));
  });
  if (err < 0) return err;
  int result = 0;
  for (uint32_t ip : addresses) {
    int r = DeleteNeighbour(sock, interfaceIndex, ip);
    if (r < 0 && result == 0) result = r;  // go on: delete what can be deleted
  }
  return result;
}

int AddPermanentNeighbour(RouteSocket& sock, int interfaceIndex, uint32_t ip, const uint8_t* hardware,
                          uint32_t hardwareLen) {
  if (!sock.ok()) return -NLE_BAD_SOCK;
  NeighPtr neigh(rtnl_neigh_alloc());
  AddrPtr dst = ipv4Addr(ip);
  if (!neigh || !dst) return -NLE_NOMEM;
  rtnl_neigh_set_family(neigh.get(), AF_INET);
  rtnl_neigh_set_ifindex(neigh.get(), interfaceIndex);
  int err = rtnl_neigh_set_dst(neigh.get(), dst.get());
  if (err < 0) return err;
  if (hardwareLen > 0) {
    AddrPtr ll(nl_addr_build(AF_LLC, hardware, hardwareLen));
    if (!ll) return -NLE_NOMEM;
    rtnl_neigh_set_lladdr(neigh.get(), ll.get());
  }
  rtnl_neigh_set_state(neigh.get(), NUD_PERMANENT);
  err = rtnl_neigh_add(sock.get(), neigh.get(), NLM_F_CREATE | NLM_F_REPLACE);
  return err < 0 ? err : 0;
}

std::optional<int> CountIpv4Neighbours(RouteSocket& sock) {
  int count = 0;
  if (ForEachIpv4Neighbour(sock, [&](rtnl_neigh*) { ++count; }) < 0) return std::nullopt;
  return count;
}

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
  if (err < 0) return std::nullopt;
  return limit;
}

}  // namespace platform
