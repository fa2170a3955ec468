#pragma once

namespace platform {

// What the neighbour-table calls return when the kernel refused the request
// for want of cap_net_admin (libnl's -NLE_PERM).
extern const int kNeighbourNotPermitted;

// True for an error of a neighbour-table call that means the process lacks
// the privilege to change the table (EPERM or EACCES from the kernel).
bool IsPermissionRefusal(int error);

}  // namespace platform
