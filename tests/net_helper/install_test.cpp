// scripts/install into prefixes of the test's own: the helper root-owned,
// group lantrova, mode 0750, exactly cap_net_admin and cap_net_raw in its
// permitted set and nothing effective or inheritable; the programs with no
// capabilities at all; a prefix that anyone but root may write or that lies
// on a file system mounted nosuid, DESTDIR, a sanitizer or fuzz build tree,
// a build that installs other files than the three programs, or a program's
// name held by something no file may replace refused before anything is
// installed, replaced or made; an existing group reused and named.
//
// Needs root (the script sets owners and capabilities), and runs where its
// changes are its own: in a mount namespace of the process's own, /etc is
// overlaid by a writable layer (groupadd replaces group and gshadow by
// renaming new files over them, which a bind mount of each file would
// refuse), and a fresh file system that only root may write, on a folder
// made for it under /run, holds that layer, the prefixes and the build
// trees of the cases' own. (Not over /tmp: the source or build tree may lie
// there.) The folder is removed when the process ends. The machine's group
// and user files, read through a descriptor of its /etc taken before, are
// the same at the end of each case.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/row_printing.h"
#include "tests/run_command.h"

extern char** environ;

namespace {

PRINT_TABLE_ROWS_BY_NAME()

namespace fs = std::filesystem;
using testing_support::RunCommand;

constexpr uid_t kOtherUser = 65534;
// The test's own file system: mounted in its namespace on a folder of its
// own, made in /run, whose folders only root may write as the script wants
// a prefix's; empty until isolated.
fs::path privateRoot;

// Where a staged install would have gone.
fs::path StagePath() { return privateRoot / "lantrova-stage"; }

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

// A whole file, read relative to a folder's descriptor; "<missing>" when it
// cannot be read.
std::string ReadAt(int folder, const char* name) {
  const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<missing>";
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

constexpr const char* kAccountFiles[] = {"group", "gshadow", "passwd", "shadow"};

struct ScriptRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

// The script with this process's environment without DESTDIR, plus extra
// entries, on the build tree this test was built in unless told another.
ScriptRun RunInstall(const fs::path& prefix, const std::vector<std::string>& extraEnvironment = {},
                     const fs::path& build = LANTROVA_BUILD_DIR) {
  std::vector<std::string> args = {LANTROVA_SOURCE_DIR "/scripts/install", "--prefix", prefix.string(),
                                   "--build-dir", build.string()};
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "DESTDIR=", 8) != 0) environment.emplace_back(*entry);
  }
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  const std::vector<char*> argv = testing_support::NullTerminated(args);
  const std::vector<char*> envp = testing_support::NullTerminated(environment);
  int out[2];
  ScriptRun run;
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  pid_t child = -1;
  const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (error == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// Files anywhere under the folder (none when it is missing).
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it); it.increment(error)) {
    if (!it->is_directory()) files.push_back(it->path().string());
  }
  return files;
}

// Every entry under the folder but folders, sorted, a regular file with a
// digest of its content: what a refused install leaves as it found it.
std::vector<std::string> EntriesUnder(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const std::string& file : FilesUnder(folder)) {
    // Only a regular file is read: opening a FIFO would wait for a writer.
    const bool regular = fs::is_regular_file(fs::symlink_status(file));
    entries.push_back(file + (regular ? " " + std::to_string(std::hash<std::string>{}(ReadAt(AT_FDCWD, file.c_str())))
                                      : " (no regular file)"));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

class InstallScript : public testing::Test {
 protected:
  // Once per process: the machine's account files as they are, then the
  // namespace. Every later step of the process, the script included, sees
  // the namespace's /etc and file system.
  static void SetUpTestSuite() {
    static bool tried = false;  // once, also for the derived suites
    if (geteuid() != 0 || tried) return;
    tried = true;
    machineEtc_ = open("/etc", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (machineEtc_ < 0) return;
    for (const char* name : kAccountFiles) machineFiles_[name] = ReadAt(machineEtc_, name);
    isolation_ = Isolate();
  }
  static std::string Isolate() {
    char root[] = "/run/lantrova-install-test.XXXXXX";
    if (mkdtemp(root) == nullptr) return std::string("no folder of our own in /run: ") + std::strerror(errno);
    privateRoot = root;
    std::atexit(RemovePrivateRoot);
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "making / private failed";
    if (mount("tmpfs", root, "tmpfs", 0, "mode=0755") != 0) return "no file system of our own";
    const fs::path upper = privateRoot / "etc-upper";
    const fs::path work = privateRoot / "etc-work";
    if (mkdir(upper.c_str(), 0755) != 0 || mkdir(work.c_str(), 0755) != 0) return "no overlay folders";
    const std::string layers = "lowerdir=/etc,upperdir=" + upper.string() + ",workdir=" + work.string();
    if (mount("overlay", "/etc", "overlay", 0, layers.c_str()) != 0)
      return std::string("overlaying /etc: ") + std::strerror(errno);
    struct statfs etc {};
    if (statfs("/etc", &etc) != 0 || etc.f_type != OVERLAYFS_SUPER_MAGIC) return "/etc is not the overlay";
    return {};
  }
  // At the process's end: its file system goes with its namespace; the
  // folder it was mounted on, made on the machine, goes too.
  static void RemovePrivateRoot() {
    umount2(privateRoot.c_str(), MNT_DETACH);
    rmdir(privateRoot.c_str());
  }

  void SetUp() override {
    if (geteuid() != 0) {
      if (std::getenv("CI") != nullptr) FAIL() << "scripts/install needs root";
      GTEST_SKIP() << "scripts/install needs root";
    }
    ASSERT_EQ(isolation_, "") << "no namespace of the test's own: nothing was run";
    // A machine without the group, as far as the script can tell.
    if (getgrnam("lantrova") != nullptr) {
      ASSERT_EQ(RunCommand({"groupdel", "lantrova"}), 0);
    }
    std::string name = (privateRoot / "lantrova-install-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    prefix_ = name;
  }
  void TearDown() override {
    if (geteuid() != 0) return;
    for (const char* name : kAccountFiles) {
      EXPECT_EQ(ReadAt(machineEtc_, name), machineFiles_[name]) << "the machine's /etc/" << name << " changed";
    }
  }

  // The group as the namespace's /etc has it.
  static const group* Lantrova() { return getgrnam("lantrova"); }

  inline static int machineEtc_ = -1;
  inline static std::map<std::string, std::string> machineFiles_;
  inline static std::string isolation_ = "not isolated";  // empty once isolated
  fs::path prefix_;
};

// One test, not two: both would make the same group.
TEST_F(InstallScript, OnlyTheHelperHoldsCapabilitiesAndOnlyForItsGroup) {
  const ScriptRun run = RunInstall(prefix_);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const group* lantrova = Lantrova();
  ASSERT_NE(lantrova, nullptr) << "no group lantrova";
  const gid_t gid = lantrova->gr_gid;
  EXPECT_LT(gid, 1000u) << "not a system group";
  // Made here; TearDown finds the machine's files unchanged.
  EXPECT_NE(ReadAt(AT_FDCWD, "/etc/group").find("\nlantrova:"), std::string::npos);

  const fs::path helper = prefix_ / "bin" / "lantrova-net-helper";
  struct stat info {};
  ASSERT_EQ(stat(helper.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_gid, gid);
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
  // Exactly the three files, no staging folder left behind.
  EXPECT_EQ(FilesUnder(prefix_).size(), 3u);
  EXPECT_EQ(std::distance(fs::directory_iterator(prefix_ / "bin"), fs::directory_iterator()), 3);

  // A program an earlier install left with capabilities (the old advice)
  // loses them when installed again; the group is reused, and said so.
  const fs::path program = prefix_ / "bin" / "Lantrova";
  ASSERT_EQ(RunCommand({"setcap", "cap_net_raw,cap_net_admin+ep", program.string()}), 0);
  ASSERT_TRUE(CapabilitiesOf(program).present);
  const ScriptRun again = RunInstall(prefix_);
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_FALSE(CapabilitiesOf(program).present);
  EXPECT_NE(again.output.find("reusing the existing group lantrova"), std::string::npos) << again.output;
  EXPECT_EQ(again.output.find("not a system group"), std::string::npos) << again.output;
  EXPECT_EQ(Lantrova()->gr_gid, gid);
  EXPECT_TRUE(CapabilitiesOf(helper).present);
}

TEST_F(InstallScript, AnExistingGroupThatIsNoSystemGroupIsReusedWithAWarning) {
  ASSERT_EQ(RunCommand({"groupadd", "--gid", "4242", "lantrova"}), 0);
  const ScriptRun run = RunInstall(prefix_);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("reusing the existing group lantrova (GID 4242)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("not a system group"), std::string::npos) << run.output;
  struct stat info {};
  ASSERT_EQ(stat((prefix_ / "bin" / "lantrova-net-helper").c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, 4242u);
}

// What makes a prefix unsafe, the install a staged one, the build tree
// one whose helper must not get capabilities or whose install the script
// cannot place whole, or a program's name unfit to take its file: refused
// before anything is installed or replaced, or any group made.
struct RefusalCase {
  const char* name;
  // Arranges the prefix inside the folder `top`; gives the prefix.
  std::function<fs::path(const fs::path& top)> arrange;
  // Entries added to the script's environment (none: nothing added).
  std::function<std::vector<std::string>()> environment;
  const char* says;
  // Arranges a build tree of the case's own in the empty folder given; none:
  // the tree this test was built in.
  std::function<void(const fs::path& build)> buildTree = nullptr;
};

class InstallRefusal : public InstallScript, public testing::WithParamInterface<RefusalCase> {};

TEST_P(InstallRefusal, RefusesAndInstallsNothing) {
  const fs::path prefix = GetParam().arrange(prefix_);
  const std::vector<std::string> before = EntriesUnder(prefix_);
  fs::path build = LANTROVA_BUILD_DIR;
  if (GetParam().buildTree) {
    build = prefix_.string() + "-build";  // beside the prefix, not in it
    fs::create_directory(build);
    GetParam().buildTree(build);
  }
  const auto& environment = GetParam().environment;
  const ScriptRun run = RunInstall(prefix, environment ? environment() : std::vector<std::string>{}, build);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find(GetParam().says), std::string::npos) << run.output;
  EXPECT_EQ(EntriesUnder(prefix_), before);
  EXPECT_EQ(FilesUnder(StagePath()), std::vector<std::string>{});
  EXPECT_EQ(Lantrova(), nullptr) << "the group was made";
}

void WriteFile(const fs::path& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
}

// A build tree whose cache holds these lines; what it would install does
// not matter, since the script reads the cache first.
std::function<void(const fs::path&)> TreeWithCache(std::string lines) {
  return [lines](const fs::path& build) { WriteFile(build / "CMakeCache.txt", lines); };
}

// A plain build tree whose install puts the named programs of the real
// tree under the prefix's bin/, then runs the extra CMake lines.
std::function<void(const fs::path&)> TreeInstalling(std::vector<std::string> programs, std::string extra) {
  return [programs, extra](const fs::path& build) {
    WriteFile(build / "CMakeCache.txt", "LANTROVA_FUZZERS:BOOL=OFF\nLANTROVA_SANITIZE:STRING=\n");
    std::string script = "file(INSTALL DESTINATION \"${CMAKE_INSTALL_PREFIX}/bin\" TYPE PROGRAM FILES";
    for (const std::string& program : programs) script += " \"" LANTROVA_BUILD_DIR "/bin/" + program + "\"";
    WriteFile(build / "cmake_install.cmake", script + ")\n" + extra + "\n");
  };
}
const std::vector<std::string> kPrograms = {"Lantrova", "Lantrova005", "lantrova-net-helper"};

fs::path Folder(const fs::path& path, mode_t mode, uid_t owner = 0) {
  fs::create_directories(path);
  chmod(path.c_str(), mode);
  chown(path.c_str(), owner, owner);
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallRefusal,
    testing::Values(
        RefusalCase{"StickyWorldWritableFolderOnTheWay",
                    [](const fs::path& top) { return Folder(top / "shared", 01777) / "prefix"; }, {}, "refusing"},
        RefusalCase{"GroupWritableFolderOnTheWay",
                    [](const fs::path& top) { return Folder(top / "team", 0775) / "prefix"; }, {}, "refusing"},
        RefusalCase{"FolderOfAnotherUserOnTheWay",
                    [](const fs::path& top) { return Folder(top / "theirs", 0755, kOtherUser) / "prefix"; }, {},
                    "refusing"},
        RefusalCase{"BinWritableByOthers",
                    [](const fs::path& top) {
                      Folder(top / "prefix" / "bin", 0777);
                      return top / "prefix";
                    },
                    {}, "refusing"},
        // Reached through a link in a safe place: the folder it names is
        // judged.
        RefusalCase{"LinkToAnUnsafeFolder",
                    [](const fs::path& top) {
                      fs::create_directory_symlink(Folder(top / "shared", 01777), top / "link");
                      return top / "link" / "prefix";
                    },
                    {}, "refusing"},
        // File capabilities never take effect there.
        RefusalCase{"NosuidMount",
                    [](const fs::path& top) {
                      const fs::path mountPoint = Folder(top / "nosuid", 0755);
                      EXPECT_EQ(mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID, "mode=0755"), 0);
                      return mountPoint / "prefix";
                    },
                    {}, "mounted nosuid"},
        RefusalCase{"Destdir", [](const fs::path& top) { return top / "prefix"; },
                    [] { return std::vector<std::string>{"DESTDIR=" + StagePath().string()}; }, "DESTDIR"},
        // Its helper has no system-call filter, and the sanitizer's runtime
        // reads the environment before main.
        RefusalCase{"SanitizerBuild", [](const fs::path& top) { return top / "prefix"; }, {}, "sanitizer or fuzz build",
                    TreeWithCache("LANTROVA_FUZZERS:BOOL=OFF\nLANTROVA_SANITIZE:STRING=address\n")},
        RefusalCase{"FuzzBuild", [](const fs::path& top) { return top / "prefix"; }, {}, "sanitizer or fuzz build",
                    TreeWithCache("LANTROVA_FUZZERS:BOOL=ON\nLANTROVA_SANITIZE:STRING=\n")},
        // What the script would not place: refused before the programs take
        // their names.
        RefusalCase{"BuildInstallsAnotherFile", [](const fs::path& top) { return top / "prefix"; }, {},
                    "does not place: share/lantrova/notes.txt",
                    TreeInstalling(kPrograms, "file(WRITE \"${CMAKE_INSTALL_PREFIX}/share/lantrova/notes.txt\" x)")},
        RefusalCase{"BuildInstallsALink", [](const fs::path& top) { return top / "prefix"; }, {},
                    "does not place: bin/lantrova",
                    TreeInstalling(kPrograms,
                                   "file(CREATE_LINK Lantrova \"${CMAKE_INSTALL_PREFIX}/bin/lantrova\" SYMBOLIC)")},
        RefusalCase{"BuildLacksAProgram", [](const fs::path& top) { return top / "prefix"; }, {},
                    "no regular file bin/Lantrova005", TreeInstalling({"Lantrova", "lantrova-net-helper"}, "")},
        // No file can be renamed over a folder: refused before the
        // programs of an earlier install are replaced.
        RefusalCase{"FolderAtTheHelpersName",
                    [](const fs::path& top) {
                      const fs::path bin = Folder(top / "prefix" / "bin", 0755);
                      WriteFile(bin / "Lantrova", "an earlier Lantrova\n");
                      WriteFile(bin / "Lantrova005", "an earlier Lantrova005\n");
                      Folder(bin / "lantrova-net-helper", 0755);
                      return top / "prefix";
                    },
                    {}, "lantrova-net-helper: it is a directory"},
        // A FIFO could be renamed over, but it is nothing a program left.
        RefusalCase{"FifoAtAProgramsName",
                    [](const fs::path& top) {
                      const fs::path bin = Folder(top / "prefix" / "bin", 0755);
                      EXPECT_EQ(mkfifo((bin / "Lantrova").c_str(), 0644), 0);
                      return top / "prefix";
                    },
                    {}, "bin/Lantrova: it is a fifo"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
