#pragma once
#include <cstdint>
#include <functional>

namespace host_discovery {

// An ARP query that fails while still reporting an address length (our own
// side failed: no descriptor, a netlink error, a refused send) is tried
// again after a pause, this many times in all (one first try, two retries),
// so that a probe thread always ends.
inline constexpr int kArpQueryAttempts = 3;
inline constexpr int kArpRetryDelayMs = 1000;

// The contract of platform::SendArp, and a sleep; QueryMacByArp passes the
// real ones, tests pass fakes.
using SendArpFunction = std::function<int(uint32_t destIp, uint32_t sourceIp, uint8_t* physAddr,
                                          uint32_t* physLen)>;
using SleepFunction = std::function<void(int milliseconds)>;

int32_t QueryMacByArpWith(const SendArpFunction& sendArp, const SleepFunction& sleep,
                          const char* ipText, char* macText);

static_assert(kArpQueryAttempts >= 2, "an ARP query that keeps its length is retried at least once");

}  // namespace host_discovery
