// scripts/install into a prefix of the test's own: the helper root-owned,
// group lantrova, mode 0750, exactly cap_net_admin and cap_net_raw in its
// permitted set and nothing effective or inheritable; the programs with no
// capabilities at all. Needs root (the script sets owners and capabilities);
// it makes the system group lantrova when it is missing and the test
// removes it again.
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_command.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunCommand;

// The file's capabilities as the kernel stores them (security.capability).
struct FileCapabilities {
  bool present = false;
  uint64_t permitted = 0;
  uint64_t inheritable = 0;
  bool effective = false;
};

FileCapabilities CapabilitiesOf(const fs::path& file) {
  vfs_ns_cap_data data{};
  const ssize_t n = getxattr(file.c_str(), "security.capability", &data, sizeof data);
  FileCapabilities caps;
  if (n < static_cast<ssize_t>(XATTR_CAPS_SZ_2)) return caps;
  caps.present = true;
  caps.permitted = data.data[0].permitted | static_cast<uint64_t>(data.data[1].permitted) << 32;
  caps.inheritable = data.data[0].inheritable | static_cast<uint64_t>(data.data[1].inheritable) << 32;
  caps.effective = (data.magic_etc & VFS_CAP_FLAGS_EFFECTIVE) != 0;
  return caps;
}

class InstallScript : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      if (std::getenv("CI") != nullptr) FAIL() << "scripts/install needs root";
      GTEST_SKIP() << "scripts/install needs root";
    }
    groupExisted_ = getgrnam("lantrova") != nullptr;
    char name[] = "/tmp/lantrova-install-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    prefix_ = name;
  }
  void TearDown() override {
    std::error_code error;
    if (!prefix_.empty()) fs::remove_all(prefix_, error);
    if (!groupExisted_ && getgrnam("lantrova") != nullptr) RunCommand({"groupdel", "lantrova"});
  }
  fs::path prefix_;
  bool groupExisted_ = true;
};

// One test, not two: both would make and remove the same system group.
TEST_F(InstallScript, OnlyTheHelperHoldsCapabilitiesAndOnlyForItsGroup) {
  const std::vector<std::string> install = {LANTROVA_SOURCE_DIR "/scripts/install", "--prefix", prefix_.string(),
                                            "--build-dir", LANTROVA_BUILD_DIR};
  ASSERT_EQ(RunCommand(install), 0);
  const group* lantrova = getgrnam("lantrova");
  ASSERT_NE(lantrova, nullptr) << "no group lantrova";

  const fs::path helper = prefix_ / "bin" / "lantrova-net-helper";
  struct stat info {};
  ASSERT_EQ(stat(helper.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_gid, lantrova->gr_gid);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  const FileCapabilities caps = CapabilitiesOf(helper);
  ASSERT_TRUE(caps.present);
  EXPECT_EQ(caps.permitted, (uint64_t{1} << CAP_NET_ADMIN) | (uint64_t{1} << CAP_NET_RAW));
  EXPECT_EQ(caps.inheritable, 0u);
  EXPECT_FALSE(caps.effective) << "the helper raises its capabilities itself";

  for (const char* program : {"Lantrova", "Lantrova005"}) {
    const fs::path path = prefix_ / "bin" / program;
    ASSERT_EQ(stat(path.c_str(), &info), 0) << program;
    EXPECT_EQ(info.st_mode & 07777, 0755u) << program;
    EXPECT_FALSE(CapabilitiesOf(path).present) << program << " holds capabilities";
  }

  // A program an earlier install left with capabilities (the old advice)
  // loses them when installed again, although cmake --install leaves an
  // unchanged file alone.
  const fs::path program = prefix_ / "bin" / "Lantrova";
  ASSERT_EQ(RunCommand({"setcap", "cap_net_raw,cap_net_admin+ep", program.string()}), 0);
  ASSERT_TRUE(CapabilitiesOf(program).present);
  ASSERT_EQ(RunCommand(install), 0);
  EXPECT_FALSE(CapabilitiesOf(program).present);
}

}  // namespace
