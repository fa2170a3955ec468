// SNMP answers of any shape, as the queries receive them (at most 512
// bytes), read by both tail readers into fields of their exact sizes on the
// heap, so that a write past a field or a read past the answer trips ASan.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "host_discovery/probes.h"
#include "host_discovery/snmp_codec.h"

using namespace host_discovery;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> received(data, size < kSnmpAnswerSize ? size : kSnmpAnswerSize);

  char* hostName = new char[64];
  const int32_t nameResult = ReadSnmpNameAnswer(received, hostName);
  if (nameResult == 0) {
    const size_t length = std::strlen(hostName);
    const size_t suffix = std::strlen(kSnmpNameSuffix);
    if (length > 63 || length <= suffix) __builtin_trap();
    if (std::memcmp(hostName + length - suffix, kSnmpNameSuffix, suffix) != 0) __builtin_trap();
  } else if (nameResult != -3) {
    __builtin_trap();
  }
  delete[] hostName;

  char* macText = new char[kMacTextSize];
  const int32_t macResult = ReadSnmpMacAnswer(received, macText);
  if ((macResult == 0) != (received.size() >= 6)) __builtin_trap();
  if (macResult == 0 && std::strlen(macText) != 17) __builtin_trap();
  delete[] macText;
  return 0;
}
