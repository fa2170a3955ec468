// The real programs run as an ordinary user with no capabilities, in the
// lab's scanner namespace, with the network helper installed beside them as
// scripts/install installs it (root-owned, mode 0750, the helper group,
// cap_net_admin,cap_net_raw permitted): the helper does the privileged
// work, the programs hold nothing, and a Qt plugin loaded into them by the
// user cannot change an interface. The helper is started through the
// descriptor it was checked by and still gets its file capabilities; a
// helper that another user planted beside the programs is not started.
// Copies of the programs live in a directory of the test's own; the users
// and groups are numbers without entries in /etc/passwd.
#include <arpa/inet.h>
#include <linux/capability.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/netcore/neighbour_netlink.h"
#include "platform/network/neighbour_table.h"
#include "scanner_dialog/status_texts.h"
#include "tests/netlab/lab_topology.h"
#include "tests/platform/arp_lab_support.h"
#include "tests/run_command.h"
#include "tests/scanner_dialog/scan_lab_support.h"
#include "ui_common/net_helper_texts.h"
#include "window_scanner/window_texts.h"

namespace {

namespace fs = std::filesystem;

// The ordinary user, and the group that may run the helper (what
// scripts/install's group "lantrova" is on an installed system).
constexpr uid_t kUser = 64123;
constexpr gid_t kUserGroup = 64123;
constexpr gid_t kHelperGroup = 64124;
// Another local user, who plants files where the user runs programs.
constexpr uid_t kPlanter = 64125;

using scanner_dialog::kUnprivilegedNotice;

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Field(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines) {
    if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    if (line.rfind(key + ": ", 0) == 0) return line.substr(key.size() + 2);
  }
  return "<none>";
}

// A directory the user can reach, holding copies of the programs.
class Sandbox {
 public:
  Sandbox() {
    char name[] = "/tmp/lantrova-unprivileged-XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    dir_ = name;
    chmod(name, 0755);
    for (const char* own : {"home", "run"}) {
      fs::create_directory(dir_ / own);
      chown((dir_ / own).c_str(), kUser, kUserGroup);
      chmod((dir_ / own).c_str(), 0700);
    }
  }
  ~Sandbox() {
    std::error_code error;
    if (!dir_.empty()) fs::remove_all(dir_, error);
  }
  bool ok() const { return !dir_.empty(); }
  fs::path dir() const { return dir_; }
  fs::path report() const { return dir_ / "home" / "report"; }

  fs::path Copy(const char* from, const std::string& name, mode_t mode = 0755) {
    const fs::path to = dir_ / name;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    chmod(to.c_str(), mode);
    return to;
  }
  // A file another user put in the directory under the helper's name.
  fs::path PlantHelper(const char* from, uid_t owner) {
    const fs::path helper = dir_ / "lantrova-net-helper";
    fs::remove(helper);
    Copy(from, helper.filename().string());
    chown(helper.c_str(), owner, owner);
    return helper;
  }
  // The helper as installed: root, the helper group, 0750, its two
  // capabilities permitted (set last: a change of owner clears them).
  bool InstallHelper(const char* from) {
    const fs::path helper = Copy(from, "lantrova-net-helper");
    return chown(helper.c_str(), 0, kHelperGroup) == 0 && chmod(helper.c_str(), 0750) == 0 &&
           testing_support::RunCommand({"setcap", "cap_net_admin,cap_net_raw+p", helper.string()}) == 0;
  }

 private:
  fs::path dir_;
};

struct UserRun {
  int exitCode = -1;
  std::vector<std::string> report;
  std::string errors;
};

// Runs the program as the user: no capabilities to inherit, and a bounding
// set that keeps only what the helper's file may grant.
UserRun RunAsUser(Sandbox& sandbox, const fs::path& program, bool inHelperGroup,
                  const std::vector<std::string>& extraEnvironment) {
  std::error_code ignored;
  fs::remove(sandbox.report(), ignored);
  const std::string groups = std::to_string(kUserGroup) + (inHelperGroup ? "," + std::to_string(kHelperGroup) : "");
  std::vector<std::string> args = {"setpriv",
                                   "--reuid=" + std::to_string(kUser),
                                   "--regid=" + std::to_string(kUserGroup),
                                   "--groups=" + groups,
                                   "--inh-caps=-all",
                                   "--bounding-set=-all,+net_raw,+net_admin",
                                   "--",
                                   program.string()};
  std::vector<std::string> environment = {
      "QT_QPA_PLATFORM=offscreen", "HOME=" + (sandbox.dir() / "home").string(),
      "XDG_RUNTIME_DIR=" + (sandbox.dir() / "run").string(), "LANTROVA_DRIVE_REPORT=" + sandbox.report().string()};
  for (const char* sanitizer : {"UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* value = getenv(sanitizer)) environment.push_back(std::string(sanitizer) + "=" + value);
  }
  // The process ends through _Exit by design; a preloaded driver comes
  // ahead of the sanitizer's runtime.
  environment.push_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  const std::vector<char*> argv = testing_support::NullTerminated(args);
  const std::vector<char*> envp = testing_support::NullTerminated(environment);

  const fs::path errors = sandbox.dir() / "errors";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = -1;
  UserRun run;
  if (posix_spawnp(&child, "setpriv", &actions, nullptr, argv.data(), envp.data()) != 0) return run;
  posix_spawn_file_actions_destroy(&actions);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > giveUp) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.report = Lines(sandbox.report());
  for (const std::string& line : Lines(errors)) run.errors += line + "\n";
  return run;
}

// The hosts of LAN 1 as the list shows them: "ip|mac" per row of a scan.
std::map<std::string, std::string> ScannedHosts(const std::vector<std::string>& report) {
  std::map<std::string, std::string> hosts;
  for (const std::string& line : report) {
    if (line.rfind("ROW ", 0) != 0) continue;
    std::vector<std::string> cells;
    size_t start = 4;
    for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
      cells.push_back(line.substr(start, bar - start));
    }
    cells.push_back(line.substr(start));
    if (cells.size() < 3 || cells[0] == "本机") continue;
    std::string ip = cells[1];
    while (!ip.empty() && ip.back() == ' ') ip.pop_back();
    hosts[ip] = cells[2];
  }
  return hosts;
}

const netlab::LabHost kLan1Hosts[] = {netlab::kRouterLan1, netlab::kAlpha,     netlab::kBravo, netlab::kNoName,
                                      netlab::kNmbd,       netlab::kResponder, netlab::kAgent, netlab::kDns};

std::map<std::string, std::string> ExpectedLan1() {
  std::map<std::string, std::string> hosts;
  for (const netlab::LabHost& h : kLan1Hosts) hosts[h.ip] = h.mac;
  return hosts;
}

int InvalidEntriesOfLan1() {
  std::vector<platform::NeighbourRow> rows;
  platform::ReadNeighbourTable(rows);
  int invalid = 0;
  for (const platform::NeighbourRow& r : rows) {
    invalid += (ntohl(r.address) >> 8) == 0xC61201 && r.type == platform::kNeighbourInvalid;
  }
  return invalid;
}

class UnprivilegedLab : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scanlab::InScannerNamespace()) << "run inside the lab's scanner namespace";
    ASSERT_TRUE(sandbox_.ok());
    ASSERT_TRUE(sandbox_.InstallHelper(LANTROVA_NET_HELPER)) << "setcap failed";
    sandbox_.Copy(LANTROVA_DRIVER, "driver.so", 0644);
    lantrova_ = sandbox_.Copy(LANTROVA_BINARY, "Lantrova");
    lantrova005_ = sandbox_.Copy(LANTROVA005_BINARY, "Lantrova005");
  }
  std::vector<std::string> ScanEnvironment() const {
    return {"LD_PRELOAD=" + (sandbox_.dir() / "driver.so").string(), "LANTROVA_DRIVE_START=198.18.1.0",
            "LANTROVA_DRIVE_END=198.18.1.255", "LANTROVA_DRIVE_LEVEL=5"};
  }

  Sandbox sandbox_;
  fs::path lantrova_;
  fs::path lantrova005_;
};

// The static entries "生成静态列表" makes for the hosts of LAN 1, as
// scanlab::StaticEntries writes them.
std::vector<std::string> Lan1HostEntries() {
  std::vector<std::string> entries;
  for (const netlab::LabHost& h : kLan1Hosts) {
    entries.push_back(std::string(h.ip) + " " + h.mac + " if" + std::to_string(if_nametoindex("eth0")));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

void RemoveLan1HostEntries() {
  platform::RouteSocket nl;
  for (const netlab::LabHost& h : kLan1Hosts) {
    platform::DeleteNeighbour(nl, static_cast<int>(if_nametoindex("eth0")), arplab::Ip(h.ip));
  }
}

// The scan flushes the interface of the table's first row, and the kernel
// lists rows in hash order: only when every row sits on LAN 1 is that
// interface known. Earlier tests leave rows on the other interfaces, static
// ones too, which no flush takes.
void KeepOnlyLan1Rows() {
  const int lan1 = static_cast<int>(if_nametoindex("eth0"));
  platform::RouteSocket nl;
  std::vector<platform::rtnl::Neighbour> entries;
  ASSERT_EQ(platform::ReadIpv4Neighbours(nl, &entries), 0);
  for (const platform::rtnl::Neighbour& e : entries) {
    if (e.interfaceIndex != lan1) platform::DeleteNeighbour(nl, e.interfaceIndex, e.destination);
  }
}

// The user in the helper's group: a level-5 scan of the /24 finds every host
// through the helper, which also flushes the learnt entries (only it can)
// and leaves no unanswered ones behind (it asks on its own socket).
TEST_F(UnprivilegedLab, LevelFiveScanThroughTheHelper) {
  ASSERT_NO_FATAL_FAILURE(KeepOnlyLan1Rows());
  ASSERT_EQ(platform::AddStaticArpEntry(scanlab::kUserStatic[0][0], scanlab::kUserStatic[0][1]), 0);
  const std::vector<std::string> staticBefore = scanlab::StaticEntries();
  ASSERT_TRUE(arplab::LearnDynamic(arplab::Ip(netlab::kNoName.ip)).has_value());

  const UserRun run = RunAsUser(sandbox_, lantrova_, true, ScanEnvironment());
  const std::vector<std::string> staticAfter = scanlab::StaticEntries();
  scanlab::RemoveUserStaticEntries();
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Field(run.report, "CapEff:"), "0000000000000000") << "the program holds a capability";
  EXPECT_EQ(Field(run.report, "CapPrm:"), "0000000000000000");
  EXPECT_NE(Field(run.report, "NOTICE"), kUnprivilegedNotice) << "the helper did not serve";
  // Started through its descriptor, the helper still got its file's
  // capabilities.
  const uint64_t helperPermitted = std::strtoull(Field(run.report, "HELPER CapPrm:").c_str(), nullptr, 16);
  EXPECT_NE(helperPermitted & (uint64_t{1} << CAP_NET_ADMIN), 0u) << Field(run.report, "HELPER CapPrm:");
  EXPECT_EQ(ScannedHosts(run.report), ExpectedLan1()) << run.errors;
  EXPECT_EQ(Field(run.report, "STATUS").rfind("扫描完毕，耗时", 0), 0u) << Field(run.report, "STATUS");

  EXPECT_FALSE(arplab::RowFor(arplab::Ip(netlab::kNoName.ip)).has_value()) << "the cache was not flushed";
  EXPECT_EQ(InvalidEntriesOfLan1(), 0);
  EXPECT_EQ(staticAfter, staticBefore);
}

// After the scan, "生成静态列表" through the helper: one permanent entry per
// host found, exactly its MAC; nothing else of the table changes.
TEST_F(UnprivilegedLab, StaticListThroughTheHelper) {
  RemoveLan1HostEntries();
  const std::vector<std::string> before = scanlab::StaticEntries();
  std::vector<std::string> environment = ScanEnvironment();
  environment.push_back("LANTROVA_DRIVE_STATIC=1");
  const UserRun run = RunAsUser(sandbox_, lantrova_, true, environment);
  const std::vector<std::string> after = scanlab::StaticEntries();
  RemoveLan1HostEntries();
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ScannedHosts(run.report), ExpectedLan1()) << run.errors;
  EXPECT_EQ(Field(run.report, "STATICSTATUS"), "ARP静态列表已生成");
  std::vector<std::string> expected = before;
  const std::vector<std::string> made = Lan1HostEntries();
  expected.insert(expected.end(), made.begin(), made.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected);
}

// Not in the helper's group: the program cannot start the helper, says so
// once, and still finds every host by the kernel's own resolution.
TEST_F(UnprivilegedLab, WithoutTheHelperItSaysSoAndScansTheSlowWay) {
  // The kernel's resolution answers from static entries: none of other
  // tests' may stand in LAN 1.
  scanlab::RemoveUserStaticEntries();
  const std::vector<std::string> staticBefore = scanlab::StaticEntries();
  ASSERT_TRUE(arplab::LearnDynamic(arplab::Ip(netlab::kNoName.ip)).has_value());
  std::vector<std::string> environment = ScanEnvironment();
  environment.push_back("LANTROVA_DRIVE_STATIC=1");
  const UserRun run = RunAsUser(sandbox_, lantrova_, false, environment);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Field(run.report, "NOTICE"), kUnprivilegedNotice);
  EXPECT_EQ(Field(run.report, "CapEff:"), "0000000000000000");
  EXPECT_EQ(ScannedHosts(run.report), ExpectedLan1()) << run.errors;
  EXPECT_EQ(Field(run.report, "STATUS").rfind("扫描完毕，耗时", 0), 0u) << Field(run.report, "STATUS");
  EXPECT_TRUE(arplab::RowFor(arplab::Ip(netlab::kNoName.ip)).has_value()) << "flushed without the privilege";
  // The static list cannot make its entries, and says so.
  EXPECT_EQ(Field(run.report, "STATICSTATUS"), "ARP静态列表有8条未能生成");
  EXPECT_EQ(scanlab::StaticEntries(), staticBefore);
}

TEST_F(UnprivilegedLab, WindowScannerSaysWhenItRunsUnprivileged) {
  const std::vector<std::string> driver = {"LD_PRELOAD=" + (sandbox_.dir() / "driver.so").string()};
  const UserRun withHelper = RunAsUser(sandbox_, lantrova005_, true, driver);
  EXPECT_EQ(withHelper.exitCode, 0) << withHelper.errors;
  EXPECT_EQ(Field(withHelper.report, "NOTICE"), "");
  EXPECT_EQ(Field(withHelper.report, "CapEff:"), "0000000000000000");
  // The lab's namespace keeps the kernel's default: no ping sockets.
  const UserRun alone = RunAsUser(sandbox_, lantrova005_, false, driver);
  EXPECT_EQ(alone.exitCode, 0) << alone.errors;
  EXPECT_EQ(Field(alone.report, "NOTICE"), window_scanner::kUnprivilegedNoPingText);
}

// A root-owned program in a sticky world-writable directory, and another
// user planted a helper beside it (a stand-in that says hello like the
// helper and leaves a mark when it runs): neither program starts it, and
// each says why in its status line.
TEST_F(UnprivilegedLab, APlantedHelperIsNotStartedAndTheProgramsSayWhy) {
  ASSERT_EQ(chmod(sandbox_.dir().c_str(), 01777), 0);
  const fs::path planted = sandbox_.PlantHelper(LANTROVA_FAKE_NET_HELPER, kPlanter);
  const std::vector<std::string> driver = {"LD_PRELOAD=" + (sandbox_.dir() / "driver.so").string()};
  const UserRun lantrova = RunAsUser(sandbox_, lantrova_, true, driver);
  EXPECT_EQ(lantrova.exitCode, 0) << lantrova.errors;
  EXPECT_EQ(Field(lantrova.report, "NOTICE"), ui_common::kHelperUnsafeText);
  const UserRun window = RunAsUser(sandbox_, lantrova005_, true, driver);
  EXPECT_EQ(window.exitCode, 0) << window.errors;
  EXPECT_EQ(Field(window.report, "NOTICE"), ui_common::kHelperUnsafeText);
  EXPECT_FALSE(fs::exists(planted.string() + ".started")) << "the planted helper ran";
}

// The attack that file capabilities on a Qt program allowed: a generic
// plugin, loaded by the user through the environment, changes eth1's MTU.
struct AttackCase {
  const char* name;
  bool programHoldsCapabilities;  // the old advice: setcap on the program
  bool mtuChanges;
};

class QtPluginAttack : public UnprivilegedLab, public testing::WithParamInterface<AttackCase> {};

int MtuOf(const char* interface) {
  ifreq request{};
  std::strncpy(request.ifr_name, interface, IFNAMSIZ - 1);
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  const int result = ioctl(fd, SIOCGIFMTU, &request);
  close(fd);
  return result == 0 ? request.ifr_mtu : -1;
}

void SetMtu(const char* interface, int mtu) {
  ifreq request{};
  std::strncpy(request.ifr_name, interface, IFNAMSIZ - 1);
  request.ifr_mtu = mtu;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ioctl(fd, SIOCSIFMTU, &request);
  close(fd);
}

TEST_P(QtPluginAttack, APluginOfTheUserCannotChangeAnInterface) {
  const int mtu = MtuOf("eth1");
  ASSERT_GT(mtu, 1280);
  fs::create_directories(sandbox_.dir() / "plugins" / "generic");
  fs::copy_file(LANTROVA_ATTACK_PLUGIN, sandbox_.dir() / "plugins" / "generic" / "libattack.so");
  if (GetParam().programHoldsCapabilities) {
    ASSERT_EQ(testing_support::RunCommand({"setcap", "cap_net_admin,cap_net_raw+ep", lantrova_.string()}), 0);
  }
  const fs::path report = sandbox_.dir() / "home" / "attack";
  const UserRun run = RunAsUser(sandbox_, lantrova_, true,
                                {"QT_PLUGIN_PATH=" + (sandbox_.dir() / "plugins").string(),
                                 "QT_QPA_GENERIC_PLUGINS=lantrovaattack", "LANTROVA_ATTACK_INTERFACE=eth1",
                                 "LANTROVA_ATTACK_REPORT=" + report.string()});
  const std::vector<std::string> attack = Lines(report);
  const int after = MtuOf("eth1");
  SetMtu("eth1", mtu);
  ASSERT_FALSE(attack.empty()) << "the plugin did not run: " << run.errors;
  if (GetParam().mtuChanges) {
    EXPECT_EQ(Field(attack, "MTU"), "0");
    EXPECT_EQ(after, 1280);
  } else {
    EXPECT_EQ(Field(attack, "MTU"), std::to_string(EPERM));
    EXPECT_EQ(Field(attack, "CapEff:"), "0000000000000000");
    EXPECT_EQ(Field(attack, "CapPrm:"), "0000000000000000");
    EXPECT_EQ(after, mtu);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, QtPluginAttack,
    testing::Values(AttackCase{"UnprivilegedProgramWithItsHelper", false, false},
                    // What the old advice allowed, to show the test sees it.
                    AttackCase{"ProgramWithFileCapabilities", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
