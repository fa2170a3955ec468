#include "platform/netlink_errors.h"

#include <netlink/errno.h>

namespace platform {

const int kNeighbourNotPermitted = -NLE_PERM;

// libnl turns the kernel's EPERM into NLE_PERM and EACCES into NLE_NOACCESS.
bool IsPermissionRefusal(int error) { return error == -NLE_PERM || error == -NLE_NOACCESS; }

}  // namespace platform
