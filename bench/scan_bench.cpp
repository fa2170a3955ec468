// scan_bench START END [LEVEL]: one scan by the real engine and the real
// probes, with a console in place of the dialog. Prints every listed row,
// then "hosts N", "wall_ms N" and "peak_rss_kb N". Refuses to run outside
// the test lab (an own address and the whole range in 198.18.0.0/15).
#include <arpa/inet.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "host_discovery/host_probe.h"
#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_engine.h"
#include "host_discovery/scan_state.h"

namespace {

// 198.18.0.0/15, the block reserved for benchmarking that the lab uses.
constexpr uint32_t kLabNet = 0xC6120000;
constexpr uint32_t kLabMask = 0xFFFE0000;
constexpr int32_t kProbeLimits[] = {40, 80, 200, 400, 512};

bool InLab(uint32_t hostOrder) { return (hostOrder & kLabMask) == kLabNet; }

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
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s START END [LEVEL]\n", argv[0]);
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

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("hosts %d\n", scanState.hostsFound.load());
  std::printf("wall_ms %lld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(wall).count()));
  std::printf("peak_rss_kb %ld\n", usage.ru_maxrss);
  return 0;
}
