#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace host_discovery {

// ResolveHostName with its two sources passed in: ResolveHostName passes the
// platform's reverse lookup and QueryNameBySnmp, tests pass fakes.
using ReverseLookupFunction = std::function<bool(uint32_t address, std::string& name)>;
using SnmpNameFunction = std::function<int32_t(const char* ipText, char* hostName)>;

void ResolveHostNameWith(const ReverseLookupFunction& reverseLookup, const SnmpNameFunction& snmpName,
                         const char* ipText, char* hostName);

}  // namespace host_discovery
