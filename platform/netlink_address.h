#pragma once
// libnl address objects owned the C++ way. Internal to platform/, whose
// sources alone see the netlink headers.
#include <netlink/addr.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>

namespace platform {

struct AddrDeleter {
  void operator()(nl_addr* a) const { nl_addr_put(a); }
};
using AddrPtr = std::unique_ptr<nl_addr, AddrDeleter>;

// A netlink address object for an IPv4 address (network byte order).
inline AddrPtr ipv4Addr(uint32_t ip) { return AddrPtr(nl_addr_build(AF_INET, &ip, sizeof ip)); }

}  // namespace platform
