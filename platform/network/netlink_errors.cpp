/*
 * Sorts negative errno results into permission refusals.
 */
#include "platform/network/netlink_errors.h"

namespace platform {

bool IsPermissionRefusal(int error) { return error == -EPERM || error == -EACCES; }

}  // namespace platform
