// libFuzzer target: the network helper's request reader and its checks on
// any bytes. A record the reader accepts is written back as the very same
// bytes (the reader keeps nothing it would not write).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/net_helper_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::helper;
  const std::span<const uint8_t> record(data, size);
  (void)RecordId(record);
  const auto request = ReadRequest(record);
  if (!request) return 0;
  (void)CheckRequest(*request);
  const auto written = WriteRequest(*request);
  if (written.size() != size || std::memcmp(written.data(), data, size) != 0) std::abort();
  return 0;
}
