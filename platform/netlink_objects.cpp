/*
 * Defines the shared deleter for each libnl kind, so every pointer of the header frees its object
 * through the matching libnl call, and builds IPv4 address objects held the same way.
 */
#include "platform/netlink_objects.h"

#include <netlink/addr.h>
#include <netlink/cache.h>
#include <netlink/msg.h>
#include <netlink/route/neighbour.h>
#include <netlink/route/route.h>
#include <netlink/socket.h>
#include <sys/socket.h>

namespace platform {

void NetlinkFree::operator()(nl_sock* p) const { nl_socket_free(p); }
void NetlinkFree::operator()(nl_cache* p) const { nl_cache_free(p); }
void NetlinkFree::operator()(nl_msg* p) const { nlmsg_free(p); }
// The put calls drop one reference to a counted libnl object rather than freeing it outright.
void NetlinkFree::operator()(nl_addr* p) const { nl_addr_put(p); }
void NetlinkFree::operator()(rtnl_neigh* p) const { rtnl_neigh_put(p); }
void NetlinkFree::operator()(rtnl_route* p) const { rtnl_route_put(p); }

// The four bytes are copied as given, so ip stays in network byte order.
AddrPtr Ipv4Addr(uint32_t ip) { return AddrPtr(nl_addr_build(AF_INET, &ip, sizeof ip)); }

}  // namespace platform
