/*
 * Builds the adapter list from the interfaces and default routes; an unreadable interface list
 * counts as empty.
 */
#include "platform/network/adapters.h"

#include "platform/network/interface_addresses.h"

namespace platform {

std::vector<Adapter> ListAdapters() {
  return detail::BuildAdapterList(ReadInterfaces().value_or(std::vector<InterfaceInfo>{}), detail::ReadDefaultRoutes());
}

}  // namespace platform
