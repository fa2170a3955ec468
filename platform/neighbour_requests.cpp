/*
 * Builds the rtnetlink messages for neighbour changes and for route and neighbour queries without
 * touching a socket. The add and delete requests start from one neighbour object holding family,
 * interface and destination and pass through libnl's request builders. The two queries are
 * assembled by hand as a fixed header followed by attributes. Each builder returns 0 with *msg
 * owning the message or a negative libnl error; the hand-built queries leave *msg untouched on
 * error.
 */
#include "platform/neighbour_requests.h"

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netlink/addr.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/neighbour.h>
#include <sys/socket.h>

namespace platform {
namespace {

// The one neighbour object both requests are built from: family, interface
// and destination.
int NeighbourOf(int interfaceIndex, uint32_t ip, NeighPtr* out) {
  NeighPtr neigh(rtnl_neigh_alloc());
  const AddrPtr dst = Ipv4Addr(ip);
  // Failure of either allocation is reported as out of memory; dst is released on return either
  // way.
  if (!neigh || !dst) return -NLE_NOMEM;
  rtnl_neigh_set_family(neigh.get(), AF_INET);
  rtnl_neigh_set_ifindex(neigh.get(), interfaceIndex);
  const int err = rtnl_neigh_set_dst(neigh.get(), dst.get());  // takes its own reference
  if (err < 0) return err;
  *out = std::move(neigh);
  return 0;
}

}  // namespace

int BuildAddPermanentNeighbourRequest(int interfaceIndex, uint32_t ip, const uint8_t* hardware,
                                      uint32_t hardwareLen, MsgPtr* msg) {
  NeighPtr neigh;
  int err = NeighbourOf(interfaceIndex, ip, &neigh);
  if (err < 0) return err;
  if (hardwareLen > 0) {
    // AF_LLC marks the address as link-layer; hardwareLen bytes are taken from hardware.
    const AddrPtr ll(nl_addr_build(AF_LLC, hardware, hardwareLen));
    if (!ll) return -NLE_NOMEM;
    rtnl_neigh_set_lladdr(neigh.get(), ll.get());
  }
  rtnl_neigh_set_state(neigh.get(), NUD_PERMANENT);
  nl_msg* built = nullptr;
  // CREATE with REPLACE makes a new entry or overwrites the existing one for this destination and
  // interface.
  err = rtnl_neigh_build_add_request(neigh.get(), NLM_F_CREATE | NLM_F_REPLACE, &built);
  // Reset even on error, so *msg then holds whatever the builder left, null when it built nothing.
  msg->reset(built);
  return err < 0 ? err : 0;
}

int BuildDeleteNeighbourRequest(int interfaceIndex, uint32_t ip, MsgPtr* msg) {
  NeighPtr neigh;
  int err = NeighbourOf(interfaceIndex, ip, &neigh);
  if (err < 0) return err;
  nl_msg* built = nullptr;
  err = rtnl_neigh_build_delete_request(neigh.get(), 0, &built);
  msg->reset(built);
  return err < 0 ? err : 0;
}

int BuildRouteQuery(uint32_t destIp, uint32_t sourceIp, MsgPtr* msg) {
  MsgPtr built(nlmsg_alloc_simple(RTM_GETROUTE, 0));
  if (!built) return -NLE_NOMEM;
  rtmsg rtm{};
  rtm.rtm_family = AF_INET;
  // A 32-bit destination length asks for the route to this one host; the source length is 32 only
  // when an RTA_SRC attribute follows.
  rtm.rtm_dst_len = 32;
  rtm.rtm_src_len = sourceIp ? 32 : 0;
  if (nlmsg_append(built.get(), &rtm, sizeof rtm, NLMSG_ALIGNTO) < 0 ||
      nla_put(built.get(), RTA_DST, sizeof destIp, &destIp) < 0 ||
      (sourceIp && nla_put(built.get(), RTA_SRC, sizeof sourceIp, &sourceIp) < 0))
    return -NLE_NOMEM;
  *msg = std::move(built);
  return 0;
}

int BuildNeighbourQuery(int interfaceIndex, uint32_t ip, MsgPtr* msg) {
  // Flags 0 rather than a dump, so the kernel answers for this single entry only.
  MsgPtr built(nlmsg_alloc_simple(RTM_GETNEIGH, 0));
  if (!built) return -NLE_NOMEM;
  ndmsg ndm{};
  ndm.ndm_family = AF_INET;
  ndm.ndm_ifindex = interfaceIndex;
  if (nlmsg_append(built.get(), &ndm, sizeof ndm, NLMSG_ALIGNTO) < 0 ||
      nla_put(built.get(), NDA_DST, sizeof ip, &ip) < 0)
    return -NLE_NOMEM;
  *msg = std::move(built);
  return 0;
}

}  // namespace platform
