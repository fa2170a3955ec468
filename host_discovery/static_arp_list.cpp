/*
 * Makes static ARP entries from the result list on a worker thread. SelectStaticArpEntries skips
 * the leading own-machine rows and keeps local-subnet rows that show a parsable MAC.
 * StaticArpThread passes each entry to the neighbour-table port, tallies the results into a
 * StaticArpOutcome and turns that into the status and box texts. Start admits one run at a time
 * through busy_, which the thread clears just before enabling the scan controls again; the
 * destructor waits for the thread.
 */
#include "host_discovery/static_arp_list.h"

#include <arpa/inet.h>

#include <cstdio>

#include "host_discovery/scan_rules.h"
#include "platform/wire/arp_packet.h"
#include "platform/network/neighbour_table.h"

namespace host_discovery {

namespace {

constexpr const char* kMadeText = "ARP静态列表已生成";
constexpr const char* kMadeBoxText = "ARP静态列表已生成，可用arp -a命令查看结果，跨网段地址已被排除";
constexpr const char* kNotPermittedReason = "程序没有修改ARP缓存的权限（cap_net_admin）";
constexpr const char* kUnconfirmedReason = "主机未以所列MAC应答本机的ARP请求";
constexpr const char* kRefusedReason = "已有其他MAC的静态条目，或该条目不允许生成";
constexpr const char* kOtherFailureReason = "系统拒绝了这些条目（网络接口可能已不可用）";

// The scan puts a space after the address of a row that follows a refused
// one; the address is the text before it.
std::string WithoutTrailingSpaces(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

size_t LeadingLocalRows(const std::vector<ListRow>& rows) {
  size_t count = 0;
  while (count < rows.size() && rows[count][kTypeColumn] == kLocalRowType) ++count;
  return count;
}

std::vector<StaticArpEntry> SelectStaticArpEntries(const std::vector<ListRow>& rows,
                                                   const LocalInterfaceTable& table) {
  std::vector<StaticArpEntry> entries;
  for (size_t r = LeadingLocalRows(rows); r < rows.size(); ++r) {
    const ListRow& row = rows[r];
    const std::string ipText = WithoutTrailingSpaces(row[kIpColumn]);
    in_addr address{};
    if (inet_pton(AF_INET, ipText.c_str(), &address) != 1) continue;
    // inet_pton gives network byte order, and LocalityOf takes host order.
    if (LocalityOf(ntohl(address.s_addr), table) != LocalSubnet) continue;
    // A row of a host that gave no usable MAC must not bind its address to
    // the text that stands in the cell.
    if (!platform::ParseMacText(row[kMacColumn])) continue;
    // One entry per row, also when two local addresses share its subnet:
    // the kernel picks the interface by route either way.
    entries.push_back({ipText, row[kMacColumn]});
  }
  return entries;
}

std::string StaticArpStatusText(const StaticArpOutcome& outcome) {
  if (outcome.failed == 0) return kMadeText;
  char text[128];
  std::snprintf(text, sizeof text, "ARP静态列表有%d条未能生成", outcome.failed);
  return text;
}

std::string StaticArpBoxText(const StaticArpOutcome& outcome) {
  if (outcome.failed == 0) return kMadeBoxText;
  std::string reasons;
  // Reasons are joined with a full-width semicolon only between entries: notPermitted and refused
  // give the first reason, '；', then the third.
  auto add = [&reasons](bool applies, const char* reason) {
    if (applies) reasons += std::string(reasons.empty() ? "" : "；") + reason;
  };
  add(outcome.notPermitted, kNotPermittedReason);
  add(outcome.unconfirmed, kUnconfirmedReason);
  add(outcome.refused, kRefusedReason);
  add(outcome.otherFailure, kOtherFailureReason);
  char text[512];
  std::snprintf(text, sizeof text,
                "ARP静态列表有%d条未能生成（共%d条），原因：%s。"
                "可用arp -a命令查看结果，跨网段地址已被排除",
                outcome.failed, outcome.made + outcome.failed, reasons.c_str());
  return text;
}

StaticArpList::StaticArpList(const StaticArpCollaborators& collaborators) : c_(collaborators) {}

// Waiting here keeps this object alive for a thread still running StaticArpThread, which uses
// busy_ and c_.
StaticArpList::~StaticArpList() { WaitForThread(); }

bool StaticArpList::Busy() const { return busy_.load(std::memory_order_acquire); }

void StaticArpList::WaitForThread() { threads_.WaitUntilNoneAlive(); }

bool StaticArpList::Start() {
  bool expected = false;
  // Only the caller that moves busy_ from false to true starts a thread. A failed start clears it
  // again, so a later click can retry.
  if (!busy_.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return false;
  if (!threads_.Start([this] { StaticArpThread(); })) {
    busy_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void StaticArpList::SwitchScanControls(bool enable) {
  std::vector<ControlSwitch> switches;
  for (int id : kScanControls) switches.push_back({id, enable});
  c_.dialog->SwitchControls(switches);
}

void StaticArpList::StaticArpThread() {
  ScanDialogPort& dialog = *c_.dialog;
  SwitchScanControls(false);
  dialog.SetControlText(kStatusTextId, kMakingStaticArpText);

  StaticArpOutcome outcome;
  // The rows are read once, before the first entry is made.
  for (const StaticArpEntry& entry : SelectStaticArpEntries(dialog.Rows(), *c_.interfaces)) {
    const int result = c_.neighbours->AddStaticArpEntry(entry.ipText, entry.macText);
    if (result == 0) {
      ++outcome.made;
      continue;
    }
    ++outcome.failed;
    // Each failure sets one flag. Several failures can set several flags, and the box lists each
    // set reason once.
    if (platform::IsPermissionRefusal(result)) {
      outcome.notPermitted = true;
    } else if (result == platform::kStaticEntryUnconfirmed) {
      outcome.unconfirmed = true;
    } else if (result == platform::kStaticEntryRefused) {
      outcome.refused = true;
    } else {
      outcome.otherFailure = true;
    }
  }

  dialog.SetControlText(kStatusTextId, StaticArpStatusText(outcome));
  // ShowMessage waits for the box, so busy_ stays set and the controls stay disabled until the box
  // is closed.
  dialog.ShowMessage(StaticArpBoxText(outcome),
                     outcome.failed == 0 ? MessageIcon::kInformation : MessageIcon::kWarning);
  // A click that the switch lets through starts the next run.
  busy_.store(false, std::memory_order_release);
  SwitchScanControls(true);
}

}  // namespace host_discovery
