#pragma once
// The requests that change one neighbour entry, built by libnl without a
// socket, so that a test can read what would be sent; SendRequest
// (neighbour_netlink.h) sends them. Addresses in network byte order.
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

}  // namespace platform
