#include "platform/network/local_host.h"

#include <limits.h>
#include <unistd.h>

#include "platform/network/interface_addresses.h"

namespace platform {

bool GetLocalHostName(std::string& name) {
  // Room for the longest name and its terminator, plus one zero byte that
  // gethostname never writes: a truncated name still ends.
  char buffer[HOST_NAME_MAX + 2] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return false;
  name = buffer;
  return true;
}

std::vector<uint32_t> OwnIpv4Addresses() {
  return detail::SelectOwnAddresses(ReadInterfaces().value_or(std::vector<InterfaceInfo>{}));
}

}  // namespace platform
