#pragma once
#include <cstdint>
#include <vector>

#include "host_discovery/local_interfaces.h"
#include "platform/network/adapters.h"

namespace host_discovery {

// The two steps behind CollectLocalAddresses and LookupNetmask, on values.

// Stores the first 32 addresses (network byte order, in the given order)
// into ipValue and ipText; returns how many. Entries after the last are left
// as the caller zeroed them.
int32_t StoreLocalAddresses(LocalInterfaceTable& table, const std::vector<uint32_t>& addresses);

// Every address entry of every adapter, in order, compared with ipText's
// value; the first match writes its mask into the 16-byte netmaskText
// (re-formatted through its value) and gives 0. No match: -1, buffer
// untouched.
int32_t FindNetmask(const std::vector<platform::Adapter>& adapters, const char* ipText,
                    char* netmaskText);

}  // namespace host_discovery
