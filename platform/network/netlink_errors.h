#pragma once
#include <cerrno>

namespace platform {

// What the neighbour-table calls return when the kernel refused the request
// for want of cap_net_admin.
inline constexpr int kNeighbourNotPermitted = -EPERM;

// True for an error of a neighbour-table call that means the process lacks
// the privilege to change the table (EPERM or EACCES from the kernel).
bool IsPermissionRefusal(int error);

}  // namespace platform
