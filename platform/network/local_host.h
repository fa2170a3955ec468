#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The machine's host name; false when it cannot be read.
bool GetLocalHostName(std::string& name);

// What a resolver answers for the machine's own name: the IPv4 addresses of
// the up, non-loopback interfaces in interface order (network byte order);
// the loopback address only when there is nothing else.
std::vector<uint32_t> OwnIpv4Addresses();

}  // namespace platform
