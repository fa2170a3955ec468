/*
 * Builds the adapter list from interface addresses and default routes read at call time.
 */
#include "platform/adapters.h"

#include "platform/interface_addresses.h"

namespace platform {

std::vector<Adapter> ListAdapters() {
  return detail::BuildAdapterList(detail::ReadInterfaceAddresses(), detail::ReadDefaultRoutes());
}

}  // namespace platform
