/*
 * Pure scan rules. They check and order the address range, classify an address against the local
 * interface table, and build the dialog's status, counter and completion texts. They also list
 * finished host records. Nothing here holds state; SweepRecords reads a record array that probes
 * fill at the same time.
 */
#include "host_discovery/scan_rules.h"

#include <arpa/inet.h>

#include <cstdio>
#include <utility>

#include "platform/wire/address_text.h"

namespace host_discovery {

namespace {

using platform::kMaxDottedTextLength;
constexpr uint32_t kAddressesPerClassC = 256;
constexpr uint32_t kAllOnes = 0xFFFFFFFF;

// Formats into a 256-byte stack buffer. snprintf cuts longer output and always zero-terminates it,
// so the returned string is at most 255 bytes.
std::string Format(const char* format, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

}  // namespace

std::optional<ScanRange> CheckScanRange(std::string_view startText, std::string_view endText) {
  // The order of the checks decides nothing visible (one message for all),
  // but a refused text never reaches the address reader.
  if (startText.empty() || startText.size() > kMaxDottedTextLength) return std::nullopt;
  if (endText.size() > kMaxDottedTextLength || endText.empty()) return std::nullopt;
  const std::optional<uint32_t> start = platform::HostOrderOfDottedText(startText);
  if (!start) return std::nullopt;
  const std::optional<uint32_t> end = platform::HostOrderOfDottedText(endText);
  if (!end) return std::nullopt;
  ScanRange range{*start, *end};
  if (range.start > range.end) std::swap(range.start, range.end);
  return range;
}

std::string RangeLimitText(uint32_t maxAddresses) {
  return Format("本版本一次只支持对%u个主机[%u个C类网段]的扫描！", maxAddresses,
                maxAddresses / kAddressesPerClassC);
}

Locality LocalityOf(uint32_t hostOrderAddress, const LocalInterfaceTable& table) {
  for (int32_t j = 0; j < table.addressCount && j < kMaxLocalAddresses; ++j) {
    // A text inet_addr refuses reads as its failure value, all ones: so a
    // netmask that was never learnt (the empty text) makes a subnet that
    // holds the local address alone.
    const uint32_t mask = platform::HostOrderOfDottedText(table.netmaskText[j]).value_or(kAllOnes);
    const uint32_t local = platform::HostOrderOfDottedText(table.ipText[j]).value_or(kAllOnes);
    if ((hostOrderAddress & mask) == (local & mask)) return LocalSubnet;
  }
  return OtherSubnet;
}

bool IsOwnAddress(uint32_t hostOrderAddress, const LocalInterfaceTable& table) {
  // ipValue holds addresses in network byte order, so the argument is converted before comparing;
  // the first zero entry ends the table.
  const uint32_t address = htonl(hostOrderAddress);
  for (int j = 0; j < kMaxLocalAddresses && table.ipValue[j] != 0; ++j) {
    if (table.ipValue[j] == address) return true;
  }
  return false;
}

std::string DispatchStatusText(Locality locality, uint32_t handled, uint64_t size, const char* ipText) {
  return Format(locality == LocalSubnet ? "L[%u/%llu]:正在扫描[%s]" : "O[%u/%llu]:正在扫描[%s]", handled,
                static_cast<unsigned long long>(size), ipText);
}

std::string HostCounterText(int32_t hostsFound) { return Format("活动主机[%d]", hostsFound); }

char SpinnerChar(int32_t spinnerTick) {
  static constexpr char kSpinner[] = "/-\\";
  // A negative tick gives a negative remainder: -1 % 3 is -1, shifted to index 2, the backslash.
  const int32_t index = spinnerTick % 3;
  return kSpinner[index < 0 ? index + 3 : index];
}

std::string WindDownStatusText(uint32_t handled, uint64_t size, int32_t spinnerTick) {
  return Format("[%u/%llu]:%c正在结束线程...", handled, static_cast<unsigned long long>(size),
                SpinnerChar(spinnerTick));
}

std::string ElapsedText(uint32_t elapsedMs, bool stopped, int32_t notProbed) {
  const uint32_t ms = elapsedMs % 1000;
  const uint32_t seconds = elapsedMs / 1000;
  const uint32_t minutes = seconds / 60;
  const uint32_t hours = minutes / 60;
  std::string head;
  if (notProbed > 0) {
    head = Format("%s，%d个未探测，耗时", stopped ? "扫描被停止" : "扫描未完成", notProbed);
  } else {
    head = stopped ? "扫描被停止，耗时" : "扫描完毕，耗时";
  }
  // Example: 5007 ms gives 5.007秒; 65007 ms is 65 seconds and one minute, so 00:01:05.
  if (minutes == 0) return Format("%s%u.%03u秒", head.c_str(), seconds, ms);
  return Format("%s%02u:%02u:%02u", head.c_str(), hours, minutes % 60, seconds % 60);
}

std::string RowIpText(const char* ipText, std::string_view lastRowMacCell, bool listHasRows) {
  std::string text(ipText);
  if (listHasRows && !lastRowMacCell.empty() && lastRowMacCell.size() != platform::kMacTextLength) text += ' ';
  return text;
}

size_t SweepRecords(HostRecord* records, size_t cursor, const std::function<void(HostRecord&)>& list) {
  // There is no bound check, so only a pending record ends the loop. Its acquire load pairs with
  // the probe's release store. The returned cursor lets the next sweep resume there.
  for (;; ++cursor) {
    HostRecord& record = records[cursor];
    const int32_t status = record.status.load(std::memory_order_acquire);
    if (status == HostPending) return cursor;
    if (status == HostFound) list(record);
  }
}

}  // namespace host_discovery
