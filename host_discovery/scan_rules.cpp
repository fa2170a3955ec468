#include "host_discovery/scan_rules.h"

#include <arpa/inet.h>

#include <cstdio>
#include <utility>

namespace host_discovery {

namespace {

constexpr size_t kMaxAddressTextLength = 15;
constexpr size_t kMacTextLength = 17;
constexpr uint32_t kAddressesPerClassC = 256;

// inet_addr's reading of a dotted address (also its short and octal forms);
// its failure value INADDR_NONE refuses 255.255.255.255 too.
std::optional<uint32_t> ReadAddress(std::string_view text) {
  if (text.empty() || text.size() > kMaxAddressTextLength) return std::nullopt;
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string copy(text);
  const in_addr_t value = inet_addr(copy.c_str());
  if (value == INADDR_NONE) return std::nullopt;
  return ntohl(value);
}

std::string Format(const char* format, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

}  // namespace

std::optional<ScanRange> CheckScanRange(std::string_view startText, std::string_view endText) {
  // The order of the checks decides nothing visible (one message for all),
  // but a refused text never reaches the address reader.
  if (startText.empty() || startText.size() > kMaxAddressTextLength) return std::nullopt;
  if (endText.size() > kMaxAddressTextLength || endText.empty()) return std::nullopt;
  const std::optional<uint32_t> start = ReadAddress(startText);
  if (!start) return std::nullopt;
  const std::optional<uint32_t> end = ReadAddress(endText);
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
  const uint32_t address = htonl(hostOrderAddress);
  for (int32_t j = 0; j < table.addressCount && j < kMaxLocalAddresses; ++j) {
    // A netmask that was never learnt is the empty text, which inet_addr
    // reads as all ones: that subnet holds the local address alone.
    const in_addr_t mask = inet_addr(table.netmaskText[j]);
    const in_addr_t local = inet_addr(table.ipText[j]);
    if ((address & mask) == (local & mask)) return LocalSubnet;
  }
  return OtherSubnet;
}

bool IsOwnAddress(uint32_t hostOrderAddress, const LocalInterfaceTable& table) {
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
  if (minutes == 0) return Format("%s%u.%03u秒", head.c_str(), seconds, ms);
  return Format("%s%02u:%02u:%02u", head.c_str(), hours, minutes % 60, seconds % 60);
}

std::string RowIpText(const char* ipText, std::string_view lastRowMacCell, bool listHasRows) {
  std::string text(ipText);
  if (listHasRows && !lastRowMacCell.empty() && lastRowMacCell.size() != kMacTextLength) text += ' ';
  return text;
}

size_t SweepRecords(HostRecord* records, size_t cursor, const std::function<void(HostRecord&)>& list) {
  for (;; ++cursor) {
    HostRecord& record = records[cursor];
    const int32_t status = record.status.load(std::memory_order_acquire);
    if (status == HostPending) return cursor;
    if (status == HostFound) list(record);
  }
}

}  // namespace host_discovery
