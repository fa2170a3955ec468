#pragma once
// The platform's privileged operations carried out by the network helper,
// with the contracts of arp.h, icmp_echo.h and neighbour_table.h. Each
// gives nothing when the helper is gone, and the caller then goes the
// unprivileged way in-process. A flush or an entry that finds the helper
// busy asks again after a pause. Internal to platform/.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/network/icmp_echo.h"
#include "platform/network/neighbour_table.h"

namespace platform {

class NetHelperConnection;

std::optional<int> SendArpThroughHelper(NetHelperConnection& helper, uint32_t destIp, uint32_t sourceIp,
                                        uint8_t* physAddr, uint32_t* physLen);
std::optional<bool> SendEchoThroughHelper(NetHelperConnection& helper, uint32_t dest, const void* payload,
                                          size_t payloadLen, uint32_t timeoutMs, EchoReply* reply);
std::optional<int> FlushThroughHelper(NetHelperConnection& helper, uint32_t interfaceIndex);
std::optional<int> AddStaticThroughHelper(NetHelperConnection& helper, const std::string& ipText,
                                          const std::string& macText);

}  // namespace platform
