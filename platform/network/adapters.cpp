#include "platform/adapters.h"

#include "platform/interface_addresses.h"

namespace platform {

std::vector<Adapter> ListAdapters() {
  return detail::BuildAdapterList(ReadInterfaces().value_or(std::vector<InterfaceInfo>{}), detail::ReadDefaultRoutes());
}

}  // namespace platform
