#pragma once
// Fakes of the scan engine's collaborators: a dialog that records what the
// scan does to it, scripted host queries that can hold a probe until the test
// lets it go, a launcher that runs each probe on a thread of its own, a
// neighbour table in memory and a clock whose ticks the test sets.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>

#include "host_discovery/host_probe.h"
#include "host_discovery/scan_dialog_port.h"
#include "host_discovery/scan_engine.h"
#include "platform/wire/address_text.h"

namespace scanfake {

using namespace host_discovery;

// The MacText the fake network gives the host whose address ends in
// lastByte: an Intel prefix and that byte.
inline std::string MacOfLastByte(int lastByte) {
  return platform::MacText(platform::MacAddress{0x00, 0x1B, 0x21, 0x00, 0x00, static_cast<uint8_t>(lastByte)});
}

using Row = std::array<std::string, kResultColumns>;

// Waits (polling) until pred holds; false after the time-out.
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 20000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The scanner's two addresses: 198.18.1.10/24 and 198.18.2.10 with the
// given second mask.
inline LocalInterfaceTable TwoInterfaces(const char* secondMask = "255.255.255.0") {
  LocalInterfaceTable table{};
  std::strcpy(table.ipText[0], "198.18.1.10");
  std::strcpy(table.netmaskText[0], "255.255.255.0");
  table.ipValue[0] = inet_addr("198.18.1.10");
  std::strcpy(table.ipText[1], "198.18.2.10");
  std::strcpy(table.netmaskText[1], secondMask);
  table.ipValue[1] = inet_addr("198.18.2.10");
  table.addressCount = 2;
  return table;
}

class FakeDialog : public ScanDialogPort {
 public:
  void SwitchControls(std::span<const ControlSwitch> switches) override {
    std::string entry = "switch";
    for (const ControlSwitch& s : switches) entry += " " + std::to_string(s.id) + (s.enable ? "+" : "-");
    Log(entry);
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      hook = onSwitch;
    }
    if (hook) hook();
  }
  void SetControlText(int id, const std::string& text) override {
    std::lock_guard lock(mutex_);
    texts_[id].push_back(text);
    log_.push_back("text " + std::to_string(id) + " " + text);
  }
  void SetProgressRange(int lower, int upper) override {
    Log("range " + std::to_string(lower) + " " + std::to_string(upper));
  }
  void SetProgressPosition(int position) override { Log("position " + std::to_string(position)); }
  void SetProgressStep(int step) override { Log("step " + std::to_string(step)); }
  void StepProgress() override {
    if (stepDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(stepDelayMs));
    Log("progress-step");
    steps.fetch_add(1);
  }
  int RowCount() override {
    std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
  }
  std::string CellText(int row, int column) override {
    std::lock_guard lock(mutex_);
    return rows_.at(row).at(column);
  }
  void AppendRow(const Row& texts) override {
    std::lock_guard lock(mutex_);
    rows_.push_back(texts);
    log_.push_back("append " + texts[1]);
  }
  void ShowMessage(const std::string& text, MessageIcon icon) override {
    Log(std::string(icon == MessageIcon::kWarning ? "warning " : "information ") + text);
    std::lock_guard lock(mutex_);
    messages_.push_back(text);
  }

  void AddRow(const Row& row) {
    std::lock_guard lock(mutex_);
    rows_.push_back(row);
  }
  std::vector<Row> Rows() override {
    std::lock_guard lock(mutex_);
    return rows_;
  }
  std::vector<std::string> Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  std::vector<std::string> Texts(int id) {
    std::lock_guard lock(mutex_);
    return texts_[id];
  }
  std::vector<std::string> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  void SetOnSwitch(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    onSwitch = std::move(hook);
  }
  // Index of the first log entry that starts with prefix, or -1.
  int Find(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < log_.size(); ++i) {
      if (log_[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  }

  std::atomic<int> steps{0};
  int stepDelayMs = 0;

 private:
  void Log(const std::string& entry) {
    std::lock_guard lock(mutex_);
    log_.push_back(entry);
  }
  std::mutex mutex_;
  std::vector<Row> rows_;
  std::vector<std::string> log_;
  std::map<int, std::vector<std::string>> texts_;
  std::vector<std::string> messages_;
  std::function<void()> onSwitch;
};

// How one address answers each query: a result and the text it writes.
struct Answer {
  int32_t result = -1;
  std::string mac;  // written when not empty (also on a negative result)
};

struct HostScript {
  Answer arp;
  Answer netbios;
  Answer snmp;
  std::string hostName = "host";
};

// Scripted queries. Addresses without a script answer nothing. A held
// address blocks in its first query until released.
class FakeQueries : public HostQueries {
 public:
  int32_t QueryMacByArp(const char* ip, char* mac) override { return Run(ip, mac, &HostScript::arp, "arp"); }
  int32_t QueryMacByNetBios(const char* ip, char* mac) override {
    return Run(ip, mac, &HostScript::netbios, "netbios");
  }
  int32_t QueryMacBySnmp(const char* ip, char* mac) override { return Run(ip, mac, &HostScript::snmp, "snmp"); }
  void LookupVendor(const char* mac, char* vendor) override {
    std::snprintf(vendor, 128, "Maker of %.17s", mac);
  }
  void ResolveHostName(const char* ip, char* hostName) override {
    std::string name;
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::string("name ") + ip);
      auto it = scripts_.find(ip);
      name = it == scripts_.end() ? "Unknown" : it->second.hostName;
    }
    std::snprintf(hostName, 64, "%s", name.c_str());
  }

  void Script(const std::string& ip, HostScript script) {
    std::lock_guard lock(mutex_);
    scripts_[ip] = std::move(script);
  }
  // Every address answers ARP with a MAC made from its last octet.
  void AnswerAllByArp(bool yes) { answerAll_ = yes; }
  void Hold(const std::string& ip) {
    std::lock_guard lock(mutex_);
    held_.insert(ip);
  }
  void HoldAll(bool yes) {
    std::lock_guard lock(mutex_);
    holdAll_ = yes;
  }
  void Release(const std::string& ip) {
    std::lock_guard lock(mutex_);
    held_.erase(ip);
    released_.insert(ip);
    changed_.notify_all();
  }
  void ReleaseAll() {
    std::lock_guard lock(mutex_);
    held_.clear();
    holdAll_ = false;
    changed_.notify_all();
  }
  int InFlight() const { return inFlight_.load(); }
  int MaxInFlight() const { return maxInFlight_.load(); }
  int Started() const { return started_.load(); }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Addresses in the order their first query returned.
  std::vector<std::string> Finished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }

 private:
  int32_t Run(const char* ip, char* mac, Answer HostScript::*which, const char* name) {
    const int now = inFlight_.fetch_add(1) + 1;
    started_.fetch_add(1);
    int seen = maxInFlight_.load();
    while (now > seen && !maxInFlight_.compare_exchange_weak(seen, now)) {
    }
    Answer answer;
    {
      std::unique_lock lock(mutex_);
      calls_.push_back(std::string(name) + " " + ip);
      changed_.wait(lock, [&] {
        return released_.count(ip) > 0 || (held_.count(ip) == 0 && !holdAll_);
      });
      auto it = scripts_.find(ip);
      if (it != scripts_.end()) {
        answer = it->second.*which;
      } else if (answerAll_ && which == &HostScript::arp) {
        answer = {0, MacOfLastByte(std::atoi(std::strrchr(ip, '.') + 1))};
      }
      finished_.push_back(ip);
    }
    // Like the real ARP query: no terminating zero; the field is zeroed.
    if (!answer.mac.empty()) std::memcpy(mac, answer.mac.data(), answer.mac.size());
    inFlight_.fetch_sub(1);
    return answer.result;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, HostScript> scripts_;
  std::set<std::string> held_;
  std::set<std::string> released_;
  bool holdAll_ = false;
  std::atomic<bool> answerAll_{false};
  std::atomic<int> inFlight_{0};
  std::atomic<int> maxInFlight_{0};
  std::atomic<int> started_{0};
  std::vector<std::string> calls_;
  std::vector<std::string> finished_;
};

// Runs each probe on a joinable thread; can refuse the first starts, and
// can start a probe's work late (the thread exists, the probe not yet).
class FakeLauncher : public ProbeLauncher {
 public:
  explicit FakeLauncher(ProbeEnvironment environment) : environment_(environment) {}
  ~FakeLauncher() override { JoinAll(); }

  bool StartProbe(HostRecord* record) override {
    if (refuseAlways.load() && record->ipText == refusedIp) {
      refused.fetch_add(1);
      return false;
    }
    if (refusals.load() > 0) {
      refusals.fetch_sub(1);
      refused.fetch_add(1);
      return false;
    }
    std::lock_guard lock(mutex_);
    ++launched_;
    const int delay = lateStartMs;
    threads_.emplace_back([this, record, delay] {
      if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      RunHostProbe(*record, environment_);
    });
    return true;
  }
  void JoinAll() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (std::thread& t : threads) t.join();
  }
  // Probes started so far, joined or not.
  int Launched() {
    std::lock_guard lock(mutex_);
    return launched_;
  }

  std::atomic<int> refusals{0};
  std::atomic<int> refused{0};
  // While set, every start of refusedIp's probe is refused; set refusedIp
  // before the scan.
  std::string refusedIp;
  std::atomic<bool> refuseAlways{false};
  int lateStartMs = 0;

 private:
  ProbeEnvironment environment_;
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  int launched_ = 0;
};

// Runs each probe on the scan thread itself before StartProbe returns: no
// thread per address, so that a scan of many thousands of addresses is
// cheap.
class InlineLauncher : public ProbeLauncher {
 public:
  explicit InlineLauncher(ProbeEnvironment environment) : environment_(environment) {}
  bool StartProbe(HostRecord* record) override {
    RunHostProbe(*record, environment_);
    return true;
  }

 private:
  ProbeEnvironment environment_;
};

class FakeNeighbours : public NeighbourTablePort {
 public:
  int ReadNeighbourTable(std::vector<platform::NeighbourRow>& rows) override {
    std::lock_guard lock(mutex_);
    calls.push_back("read");
    if (readFails) return -1;
    rows = table;
    return 0;
  }
  int FlushNeighbourTable(uint32_t interfaceIndex) override {
    std::lock_guard lock(mutex_);
    calls.push_back("flush " + std::to_string(interfaceIndex));
    return 0;
  }
  int AddStaticArpEntry(const std::string& ip, const std::string& mac) override {
    std::lock_guard lock(mutex_);
    calls.push_back("add " + ip + " " + mac);
    const auto result = addResults.find(ip);
    return result == addResults.end() ? 0 : result->second;
  }
  // "restore if3 198.18.2.77 00-1A-2B-02-00-77": interface, address and the
  // hardware address bytes as the row holds them.
  int RestoreStaticEntry(const platform::NeighbourRow& row) override {
    const std::string text = "restore if" + std::to_string(row.interfaceIndex) + " " +
                             platform::DottedTextOfNetworkOrder(row.address) + " " +
                             platform::MacText(std::span(row.physAddr).first(row.physLen));
    std::lock_guard lock(mutex_);
    calls.push_back(text);
    return 0;
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return calls;
  }

  std::vector<platform::NeighbourRow> table;
  bool readFails = false;
  // What adding a static entry for an address returns (0 when not listed).
  std::map<std::string, int> addResults;

 private:
  std::mutex mutex_;
  std::vector<std::string> calls;
};

// Tick counts come from a list the test gives (then stay at the last);
// sleeps are real and counted by length.
class FakeClock : public ScanClock {
 public:
  uint32_t TickCount() override {
    std::lock_guard lock(mutex_);
    if (ticks.empty()) return last_;
    last_ = ticks.front();
    ticks.erase(ticks.begin());
    return last_;
  }
  void SleepMs(uint32_t ms) override {
    {
      std::lock_guard lock(mutex_);
      ++sleeps_[ms];
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  int Sleeps(uint32_t ms) {
    std::lock_guard lock(mutex_);
    return sleeps_[ms];
  }
  void SetTicks(std::vector<uint32_t> values) {
    std::lock_guard lock(mutex_);
    ticks = std::move(values);
  }

 private:
  std::mutex mutex_;
  std::vector<uint32_t> ticks;
  uint32_t last_ = 0;
  std::map<uint32_t, int> sleeps_;
};

}  // namespace scanfake
