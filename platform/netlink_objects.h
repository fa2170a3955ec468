#pragma once
// libnl sockets, caches, messages and objects owned the C++ way: one deleter
// for every kind, and platform/ holds them in these pointers only. The
// header names the libnl types without their headers, so that code outside
// platform/ (tests among it) can hold them too.
#include <cstdint>
#include <memory>

struct nl_sock;
struct nl_cache;
struct nl_msg;
struct nl_addr;
struct rtnl_neigh;
struct rtnl_route;

namespace platform {

struct NetlinkFree {
  void operator()(nl_sock* p) const;  // also closes it
  void operator()(nl_cache* p) const;
  void operator()(nl_msg* p) const;
  void operator()(nl_addr* p) const;
  void operator()(rtnl_neigh* p) const;
  void operator()(rtnl_route* p) const;
};

using SockPtr = std::unique_ptr<nl_sock, NetlinkFree>;
using CachePtr = std::unique_ptr<nl_cache, NetlinkFree>;
using MsgPtr = std::unique_ptr<nl_msg, NetlinkFree>;
using AddrPtr = std::unique_ptr<nl_addr, NetlinkFree>;
using NeighPtr = std::unique_ptr<rtnl_neigh, NetlinkFree>;
using RoutePtr = std::unique_ptr<rtnl_route, NetlinkFree>;

// A netlink address object for an IPv4 address (network byte order).
AddrPtr Ipv4Addr(uint32_t ip);

}  // namespace platform
