#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_state.h"

namespace host_discovery {

// The pure rules of a scan: values in, values out.

inline constexpr uint32_t kMaxAddressesPerScan = 65536;
inline constexpr const char* kBadAddressText = "请输入正确的IP地址！";
inline constexpr const char* kNoMemoryText = "申请内存失败！";
inline constexpr const char* kStoppingText = "正在结束线程...";
inline constexpr const char* kRefusedMacText = "目标主机拒绝查询";

// The range after its check: both ends in host byte order, start <= end.
struct ScanRange {
  uint32_t start = 0;
  uint32_t end = 0;
  // Addresses in the range, 1 to 2^32 - 1 (255.255.255.255 is refused).
  uint64_t Size() const { return uint64_t{end} - start + 1; }
};

// Checks the two address texts (each non-empty, at most 15 characters and a
// dotted address other than 255.255.255.255) and orders them. nullopt when
// either is refused.
std::optional<ScanRange> CheckScanRange(std::string_view startText, std::string_view endText);

// "本版本一次只支持对65536个主机[256个C类网段]的扫描！"
std::string RangeLimitText(uint32_t maxAddresses);

// LocalSubnet when the address (host byte order) lies in the subnet of one
// of the table's first addressCount addresses, else OtherSubnet.
Locality LocalityOf(uint32_t hostOrderAddress, const LocalInterfaceTable& table);

// True when the address (host byte order) is one of the machine's own: the
// table's ipValue entries up to the first 0.
bool IsOwnAddress(uint32_t hostOrderAddress, const LocalInterfaceTable& table);

// "L[3/256]:正在扫描[198.18.1.2]" or "O[...]..." by locality.
std::string DispatchStatusText(Locality locality, uint32_t handled, uint64_t size, const char* ipText);
// "活动主机[%d]"
std::string HostCounterText(int32_t hostsFound);
// "[handled/size]:%c正在结束线程..." with '/', '-' or '\' by spinnerTick mod 3.
std::string WindDownStatusText(uint32_t handled, uint64_t size, int32_t spinnerTick);
char SpinnerChar(int32_t spinnerTick);

// The completion text: under one minute "扫描完毕，耗时5.007秒", from one
// minute on "扫描完毕，耗时01:00:05"; after Stop "扫描被停止，耗时..." instead.
// When addresses could not be probed (our own side failed for them), the
// text says so in place of "扫描完毕": "扫描未完成，3个未探测，耗时...",
// after Stop "扫描被停止，3个未探测，耗时..." (short enough for the status
// line with any count of a scan and either form of the time).
std::string ElapsedText(uint32_t elapsedMs, bool stopped, int32_t notProbed = 0);

// The IP text of a row about to be listed: a row that follows a row whose
// MAC cell is neither empty nor 17 characters (a refused host) gets a
// trailing space. The space goes into the row's text, so a 15-character
// address gets it as well.
std::string RowIpText(const char* ipText, std::string_view lastRowMacCell, bool listHasRows);

// Lists the finished records in address order from the cursor on: stops at
// the first pending record, passes over skipped and listed ones and hands
// each found one to list (which marks it listed). Every record before the
// returned cursor is finished. The array must end in a pending record.
size_t SweepRecords(HostRecord* records, size_t cursor, const std::function<void(HostRecord&)>& list);

}  // namespace host_discovery
