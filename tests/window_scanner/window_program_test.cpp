// The real Lantrova005, driven by a preloaded library, inside the lab's
// scanner namespace: closed during a scan it ends with exit code 0; run as
// a user who may not ping, its status line says why nothing was pinged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "tests/ui_common/run_program.h"
#include "window_scanner/window_logic.h"
#include "window_scanner/window_texts.h"

namespace window_scanner {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPingGroupRange = "/proc/sys/net/ipv4/ping_group_range";
constexpr int kNobody = 65534;  // uid and gid of nobody / nogroup

std::vector<std::string> ProgramEnvironment(const std::string& home, const char* mode) {
  return {"QT_QPA_PLATFORM=offscreen", "HOME=" + home, "XDG_RUNTIME_DIR=" + home,
          std::string("LANTROVA005_DRIVE=") + mode, "LANTROVA005_DRIVE_FIRST=1", "LANTROVA005_DRIVE_LAST=20"};
}

// Probes are still waiting for their echoes when the window closes; the
// process ends at once, with exit code 0.
TEST(WindowProgram, ClosedDuringAScanExitsWithCodeZero) {
  QTemporaryDir home;
  std::vector<std::string> environment = ProgramEnvironment(home.path().toStdString(), "close-during-scan");
  environment.push_back(std::string("LD_PRELOAD=") + LANTROVA005_DRIVER);
  const test_support::ProgramRun run = test_support::RunProgram({LANTROVA005_BINARY}, environment, 60s);
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.exited) << run.errors;
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  int progress = 0;
  int maximum = 0;
  const auto at = run.errors.find("driver: close at progress ");
  ASSERT_NE(at, std::string::npos) << run.errors;
  ASSERT_EQ(std::sscanf(run.errors.c_str() + at, "driver: close at progress %d of %d", &progress, &maximum), 2);
  EXPECT_GT(progress, 0);
  EXPECT_LT(progress, maximum);
}

// The lab namespace's ping_group_range for the length of a test.
class PingGroupRange {
 public:
  PingGroupRange() {
    std::ifstream in(kPingGroupRange);
    std::getline(in, saved_);
  }
  ~PingGroupRange() { Set(saved_); }
  static bool Set(const std::string& range) {
    std::ofstream out(kPingGroupRange);
    out << range << '\n';
    return static_cast<bool>(out.flush());
  }

 private:
  std::string saved_;
};

struct UnprivilegedCase {
  const char* name;
  const char* pingGroupRange;
  bool mayPing;
};

void PrintTo(const UnprivilegedCase& c, std::ostream* out) { *out << c.name; }

class UnprivilegedScan : public testing::TestWithParam<UnprivilegedCase> {};

// As nobody, without capabilities: when ping_group_range leaves nobody's
// group out, no ICMP socket opens and the status line says so; when it lets
// the group in, the same user pings through the ping socket and finds hosts.
TEST_P(UnprivilegedScan, StatusLineTellsWhetherAnythingCouldBePinged) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const PingGroupRange restore;
  ASSERT_TRUE(PingGroupRange::Set(GetParam().pingGroupRange));
  QTemporaryDir home;
  ASSERT_EQ(::chown(QFile::encodeName(home.path()).constData(), kNobody, kNobody), 0);
  const std::string nobody = std::to_string(kNobody);
  const test_support::ProgramRun run = test_support::RunProgram(
      {"/usr/bin/setpriv", "--reuid=" + nobody, "--regid=" + nobody, "--clear-groups", "--inh-caps=-all",
       "--bounding-set=-all", "/usr/bin/env", std::string("LD_PRELOAD=") + LANTROVA005_DRIVER, LANTROVA005_BINARY},
      ProgramEnvironment(home.path().toStdString(), "report-status"), 60s);
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.exited) << run.errors;
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const std::string noSocket = "status=" + NoEchoSocketText(20).toStdString() + "共用时 ";
  const std::string scanned = "status=" + std::string(kScanStartText) + "共用时 ";
  if (GetParam().mayPing) {
    EXPECT_EQ(run.output.rfind(scanned, 0), 0u) << run.output << run.errors;
    // The first LAN's router (.1), the scanner (.10) and alpha (.20).
    EXPECT_NE(run.output.find("rows=3\n"), std::string::npos) << run.output;
  } else {
    EXPECT_EQ(run.output.rfind(noSocket, 0), 0u) << run.output << run.errors;
    EXPECT_NE(run.output.find("rows=0\n"), std::string::npos) << run.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Users, UnprivilegedScan,
                         testing::Values(UnprivilegedCase{"PingGroupExcludesTheUser", "1 0", false},
                                         UnprivilegedCase{"PingGroupAdmitsTheUser", "65534 65534", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace window_scanner
