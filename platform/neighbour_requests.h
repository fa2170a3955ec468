#pragma once
// The route and neighbour requests, built without a socket so that a test
// can read what would be sent: the changes by libnl's build-request
// functions, the two single-answer queries (for which libnl has none) by
// hand. neighbour_netlink.cpp sends them. Addresses in network byte order.
#include <cstdint>

#include "platform/netlink_objects.h"

namespace platform {

// RTM_NEWNEIGH creating or replacing a permanent entry for ip on exactly
// this interface, with the hardware address given (none when hardwareLen is
// 0). 0 with *msg set, or a libnl error.
int BuildAddPermanentNeighbourRequest(int interfaceIndex, uint32_t ip, const uint8_t* hardware,
                                      uint32_t hardwareLen, MsgPtr* msg);

// RTM_DELNEIGH for the entry of ip on this interface. 0 with *msg set, or a
// libnl error.
int BuildDeleteNeighbourRequest(int interfaceIndex, uint32_t ip, MsgPtr* msg);

// RTM_GETROUTE for the kernel's route to destIp, from sourceIp when it is
// not 0 ("ip route get DEST [from SOURCE]"). 0 with *msg set, or a libnl
// error.
int BuildRouteQuery(uint32_t destIp, uint32_t sourceIp, MsgPtr* msg);

// RTM_GETNEIGH for the entry of ip on this interface. 0 with *msg set, or a
// libnl error.
int BuildNeighbourQuery(int interfaceIndex, uint32_t ip, MsgPtr* msg);

}  // namespace platform
