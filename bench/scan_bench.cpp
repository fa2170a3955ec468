// scan_bench [--helper PATH] START END [LEVEL]: one scan by the real engine
// and the real probes, with a console in place of the dialog; with
// --helper, every privileged query goes through the network helper at PATH.
// Prints every listed row, then "hosts N", "wall_ms N", "peak_rss_kb N",
// "peak_fds N" and, with a helper, "helper_peak_rss_kb N" and
// "helper_peak_fds N". Refuses to run outside the test lab (an own address
// and the whole range in 198.18.0.0/15).
#include <arpa/inet.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "host_discovery/host_probe.h"
#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_engine.h"
#include "host_discovery/scan_state.h"
#include "platform/network/net_helper_client.h"
#include "platform/network/net_means.h"

using namespace host_discovery;

namespace {

// 198.18.0.0/15, the block reserved for benchmarking that the lab uses.
constexpr uint32_t kLabNet = 0xC6120000;
constexpr uint32_t kLabMask = 0xFFFE0000;
constexpr int32_t kProbeLimits[] = {40, 80, 200, 400, 512};

bool InLab(uint32_t hostOrder) { return (hostOrder & kLabMask) == kLabNet; }

int DescriptorsOf(const std::string& process) {
  std::error_code error;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + process + "/fd", error)) {
    (void)entry;
    ++count;
  }
  return count;
}

long PeakRssKbOf(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Samples the descriptors of this process and of the helper while it runs.
class DescriptorSampler {
 public:
  explicit DescriptorSampler(pid_t helper) : helper_(helper), thread_([this] { Run(); }) {}
  ~DescriptorSampler() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int own() const { return own_; }
  int helper() const { return helperFds_; }

 private:
  void Run() {
    while (!stop_) {
      own_ = std::max(own_.load(), DescriptorsOf("self"));
      if (helper_ > 0) helperFds_ = std::max(helperFds_.load(), DescriptorsOf(std::to_string(helper_)));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  pid_t helper_;
  std::atomic<bool> stop_{false};
  std::atomic<int> own_{0};
  std::atomic<int> helperFds_{0};
  std::thread thread_;
};

class ConsolePort final : public ScanDialogPort {
 public:
  void SwitchControls(std::span<const ControlSwitch>) override {}
  void SetControlText(int, const std::string&) override {}
  void SetProgressRange(int, int) override {}
  void SetProgressPosition(int) override {}
  void SetProgressStep(int) override {}
  void StepProgress() override {}
  int RowCount() override {
    std::lock_guard lock(mutex_);
    return rows_;
  }
  std::string CellText(int, int column) override {
    std::lock_guard lock(mutex_);
    return column == kMacColumn ? lastMac_ : std::string();
  }
  void AppendRow(const std::array<std::string, kResultColumns>& texts) override {
    std::lock_guard lock(mutex_);
    ++rows_;
    lastMac_ = texts[kMacColumn];
    std::printf("%s %s %s %s\n", texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[4].c_str());
  }
  // The console prints its rows and keeps only their count and the last MAC;
  // the scan never reads them all.
  std::vector<std::array<std::string, kResultColumns>> Rows() override { return {}; }
  void ShowMessage(const std::string& text, MessageIcon) override { std::printf("%s\n", text.c_str()); }

 private:
  std::mutex mutex_;
  int rows_ = 0;
  std::string lastMac_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string helperPath;
  if (argc > 2 && std::strcmp(argv[1], "--helper") == 0) {
    helperPath = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s [--helper PATH] START END [LEVEL]\n", argv[0]);
    return 64;
  }
  const std::string level = argc > 3 ? argv[3] : "5";
  const int levelNumber = SpeedLevelFromText(level);
  if (levelNumber < 1 || levelNumber > 5) {
    std::fprintf(stderr, "level must be 1 to 5\n");
    return 64;
  }
  if (!InLab(ntohl(inet_addr(argv[1]))) || !InLab(ntohl(inet_addr(argv[2])))) {
    std::fprintf(stderr, "the range must lie in the lab's 198.18.0.0/15\n");
    return 64;
  }

  localInterfaces.addressCount = CollectLocalAddresses();
  bool inLab = false;
  for (int i = 0; i < localInterfaces.addressCount && i < kMaxLocalAddresses; ++i) {
    LookupNetmask(localInterfaces.ipText[i], localInterfaces.netmaskText[i]);
    inLab = inLab || InLab(ntohl(localInterfaces.ipValue[i]));
  }
  if (!inLab) {
    std::fprintf(stderr, "no lab address here: run inside the lab's scanner namespace\n");
    return 64;
  }

  pid_t helper = -1;
  if (!helperPath.empty()) {
    auto connection = platform::NetHelperConnection::Start(helperPath);
    if (connection == nullptr) {
      std::fprintf(stderr, "the network helper at %s did not start\n", helperPath.c_str());
      return 1;
    }
    helper = connection->child();
    platform::detail::UseNetHelper(std::move(connection));
  }
  DescriptorSampler sampler(helper);

  scanState.maxSpeedLevel = 5;
  scanState.probeLimit = kProbeLimits[levelNumber - 1];
  ConsolePort port;
  ThreadProbeLauncher launcher(ProbeEnvironment{&scanState, &NetworkHostQueries(), &port});
  ScanEngine engine(ScanCollaborators{&scanState, &localInterfaces, &port, &launcher, &SystemNeighbourTable(),
                                      &SystemScanClock()});

  const auto start = std::chrono::steady_clock::now();
  if (!engine.OnScan(argv[1], argv[2], level)) return 1;
  engine.WaitForScanThread();
  const auto wall = std::chrono::steady_clock::now() - start;

  sampler.Stop();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("hosts %d\n", scanState.hostsFound.load());
  std::printf("wall_ms %lld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(wall).count()));
  std::printf("peak_rss_kb %ld\n", usage.ru_maxrss);
  std::printf("peak_fds %d\n", sampler.own());
  if (helper > 0) {
    std::printf("helper_peak_rss_kb %ld\n", PeakRssKbOf(helper));
    std::printf("helper_peak_fds %d\n", sampler.helper());
  }
  return 0;
}
