// Node-status replies of any shape. The input is exactly the bytes that
// arrived (libFuzzer's buffer has no slack), so a read past them trips ASan.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "host_discovery/node_status_codec.h"
#include "host_discovery/probes.h"
#include "platform/wire/address_text.h"

using namespace host_discovery;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> received(data, size);
  const auto mac = ReadNodeStatusMac(received);
  if (!mac) {
    // Only a name table that pushes the address past byte 256 gives none.
    if (size <= 56 || 57 + 18 * size_t{data[56]} + 6 <= kNodeStatusReplySize) __builtin_trap();
    return 0;
  }
  char* macText = new char[kMacTextSize];
  platform::WriteMacText(*mac, macText);
  if (std::strlen(macText) != 17) __builtin_trap();
  delete[] macText;
  return 0;
}
