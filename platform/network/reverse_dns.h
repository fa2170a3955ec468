#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Reverse DNS of an IPv4 address (network byte order). Thread-safe.
// Returns false when the address has no name.
bool ReverseLookup(uint32_t address, std::string& name);

// Forward lookup of a host name to its first IPv4 address (network byte
// order). Thread-safe. Returns false when the name does not resolve.
bool ForwardLookup(const std::string& name, uint32_t& address);

}  // namespace platform
