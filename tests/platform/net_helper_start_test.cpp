// Which file a program starts as its network helper, and how: its path
// beside the program as readlink reports it and the rules over the file's
// and its folder's owners and modes (pure), the file opened without
// following a link and judged through its descriptor, and the started
// process, a stand-in helper that reports what it was handed. The cases that
// plant files of other users need root; they skip otherwise.
#include "platform/network/net_helper_start.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/network/net_helper_client.h"
#include "platform/wire/net_helper_wire.h"
#include "platform/network/net_means.h"
#include "tests/platform/row_printing.h"

namespace platform {

// Verdicts print by name in failures (found by argument-dependent lookup).
static void PrintTo(HelperFileVerdict verdict, std::ostream* os) {
  static constexpr const char* kNames[] = {"kSafe",         "kMissing",     "kNotRegularFile", "kFileOwner",
                                           "kFileWritable", "kFolderOwner", "kFolderWritable"};
  *os << kNames[static_cast<int>(verdict)];
}

namespace {

PRINT_TABLE_ROWS_BY_NAME()

namespace fs = std::filesystem;
using V = HelperFileVerdict;

constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 1001;
constexpr uid_t kNobody = 65534;
constexpr uid_t kPlanter = 65533;  // another user, who plants files for nobody

// What readlink wrote and returned for the program, in a buffer of
// `capacity` bytes; `text` may hold more than `length` bytes, as a buffer
// readlink does not terminate does.
struct LinkCase {
  const char* name;
  const char* text;
  ssize_t length;
  size_t capacity;
  const char* expected;
};

class HelperPathFromProgramLinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(HelperPathFromProgramLinkTest, FindsTheHelperBesideTheProgram) {
  const LinkCase& c = GetParam();
  EXPECT_EQ(detail::HelperPathFromProgramLink(c.text, c.length, c.capacity), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelperPathFromProgramLinkTest,
    testing::Values(
        LinkCase{"Error", "/usr/local/bin/Lantrova", -1, 64, ""},
        LinkCase{"Empty", "/usr/local/bin/Lantrova", 0, 64, ""},
        // 23 bytes in 23: readlink may have cut a longer path short.
        LinkCase{"FillsTheBuffer", "/usr/local/bin/Lantrova", 23, 23, ""},
        LinkCase{"OneByteShortOfFull", "/usr/local/bin/Lantrova", 23, 24,
                 "/usr/local/bin/lantrova-net-helper"},
        LinkCase{"OnlyTheReturnedBytesCount", "/opt/a/Lantrova005/opt/b/x", 18, 64, "/opt/a/lantrova-net-helper"},
        LinkCase{"InTheRootFolder", "/Lantrova", 9, 64, "/lantrova-net-helper"},
        LinkCase{"NoSlash", "Lantrova", 8, 64, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct stat Stat(mode_t type, mode_t permissions, uid_t owner) {
  struct stat info {};
  info.st_mode = type | permissions;
  info.st_uid = owner;
  return info;
}

struct JudgeCase {
  const char* name;
  mode_t fileType;
  mode_t fileMode;
  uid_t fileOwner;
  mode_t folderMode;
  uid_t folderOwner;
  V expected;
};

class JudgeHelperFileTest : public testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeHelperFileTest, GivesTheVerdict) {
  const JudgeCase& c = GetParam();
  EXPECT_EQ(JudgeHelperFile(Stat(c.fileType, c.fileMode, c.fileOwner), Stat(S_IFDIR, c.folderMode, c.folderOwner), kUser),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JudgeHelperFileTest,
    testing::Values(
        JudgeCase{"InstalledByRoot", S_IFREG, 0750, 0, 0755, 0, V::kSafe},
        JudgeCase{"BuiltByTheUserInTheUsersFolder", S_IFREG, 0755, kUser, 0755, kUser, V::kSafe},
        JudgeCase{"RootsFileInTheUsersFolder", S_IFREG, 0750, 0, 0700, kUser, V::kSafe},
        JudgeCase{"UsersFileInRootsFolder", S_IFREG, 0700, kUser, 0755, 0, V::kSafe},
        JudgeCase{"FileOfAnotherUser", S_IFREG, 0755, kOther, 0755, 0, V::kFileOwner},
        JudgeCase{"FileTheGroupMayWrite", S_IFREG, 0770, 0, 0755, 0, V::kFileWritable},
        JudgeCase{"FileOthersMayWrite", S_IFREG, 0752, 0, 0755, 0, V::kFileWritable},
        JudgeCase{"SymbolicLink", S_IFLNK, 0777, 0, 0755, 0, V::kNotRegularFile},
        JudgeCase{"Folder", S_IFDIR, 0755, 0, 0755, 0, V::kNotRegularFile},
        JudgeCase{"StickyWorldWritableFolder", S_IFREG, 0755, 0, 01777, 0, V::kFolderWritable},
        JudgeCase{"GroupWritableFolderOfRoot", S_IFREG, 0755, 0, 0775, 0, V::kFolderWritable},
        JudgeCase{"GroupWritableFolderOfAnotherUser", S_IFREG, 0755, 0, 0775, kOther, V::kFolderOwner},
        JudgeCase{"FolderOfAnotherUser", S_IFREG, 0755, 0, 0755, kOther, V::kFolderOwner},
        JudgeCase{"UsersWorldWritableFolder", S_IFREG, 0755, kUser, 0777, kUser, V::kFolderWritable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JudgeHelperFile, OnlyAFileThatIsThereButMustNotRunIsNews) {
  EXPECT_FALSE(IsUnsafeHelperFile(V::kSafe));
  EXPECT_FALSE(IsUnsafeHelperFile(V::kMissing));
  for (V verdict : {V::kNotRegularFile, V::kFileOwner, V::kFileWritable, V::kFolderOwner, V::kFolderWritable}) {
    EXPECT_TRUE(IsUnsafeHelperFile(verdict));
  }
}

// A folder of the test's own with the stand-in helper planted in it under
// the helper's name.
class HelperFolder : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/lantrova-helper-start-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    ASSERT_EQ(chmod(name, 0755), 0);
    helper_ = folder_ / kNetHelperFileName;
    fs::copy_file(LANTROVA_FAKE_NET_HELPER, helper_);
    ASSERT_EQ(chmod(helper_.c_str(), 0755), 0);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  bool Started() const { return fs::exists(helper_.string() + ".started"); }

  fs::path folder_;
  fs::path helper_;
};

// What is done to the folder or the planted file before it is opened.
struct OpenCase {
  const char* name;
  std::function<void(const fs::path& folder, const fs::path& helper)> arrange;
  bool needsRoot;
  V expected;
};

class OpenHelperFileTest : public HelperFolder, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenHelperFileTest, JudgesWhatItOpened) {
  if (GetParam().needsRoot && geteuid() != 0) GTEST_SKIP() << "planting a file of another user needs root";
  GetParam().arrange(folder_, helper_);
  const CheckedHelperFile checked = OpenHelperFile(helper_.string(), getuid());
  EXPECT_EQ(checked.verdict, GetParam().expected);
  if (checked.verdict != V::kSafe) {
    EXPECT_LT(checked.file.get(), 0);
    return;
  }
  // The descriptor is the file itself, opened for execution only.
  struct stat opened {};
  struct stat named {};
  ASSERT_EQ(fstat(checked.file.get(), &opened), 0);
  ASSERT_EQ(lstat(helper_.c_str(), &named), 0);
  EXPECT_EQ(opened.st_ino, named.st_ino);
  EXPECT_EQ(fcntl(checked.file.get(), F_GETFL) & O_PATH, O_PATH);
  EXPECT_EQ(fcntl(checked.file.get(), F_GETFD), FD_CLOEXEC);
}

void Nothing(const fs::path&, const fs::path&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenHelperFileTest,
    testing::Values(
        OpenCase{"PlantedByTheUser", Nothing, false, V::kSafe},
        OpenCase{"Missing", [](const fs::path&, const fs::path& h) { fs::remove(h); }, false, V::kMissing},
        // Pointing at a safe file: the link itself is judged, not followed.
        OpenCase{"SymbolicLinkToASafeFile",
                 [](const fs::path& f, const fs::path& h) {
                   fs::rename(h, f / "real");
                   fs::create_symlink(f / "real", h);
                 },
                 false, V::kNotRegularFile},
        OpenCase{"StickyWorldWritableFolder", [](const fs::path& f, const fs::path&) { chmod(f.c_str(), 01777); }, false,
                 V::kFolderWritable},
        OpenCase{"GroupWritableFile", [](const fs::path&, const fs::path& h) { chmod(h.c_str(), 0775); }, false,
                 V::kFileWritable},
        OpenCase{"FileOfAnotherUser", [](const fs::path&, const fs::path& h) { chown(h.c_str(), kPlanter, kPlanter); },
                 true, V::kFileOwner},
        OpenCase{"FolderOfAnotherUser", [](const fs::path& f, const fs::path&) { chown(f.c_str(), kPlanter, kPlanter); },
                 true, V::kFolderOwner}),
    [](const auto& info) { return std::string(info.param.name); });

// One record from the socket, waiting at most ten seconds; empty when none.
std::string Receive(int socket) {
  pollfd p{socket, POLLIN, 0};
  if (poll(&p, 1, 10000) != 1) return {};
  char record[1024];
  const ssize_t n = recv(socket, record, sizeof record, 0);
  return n > 0 ? std::string(record, static_cast<size_t>(n)) : std::string();
}

int ExitCodeOf(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whatever this process has, the helper starts with its socket as
// descriptor 3, /dev/null as its input and output, an empty environment,
// nothing blocked or ignored and no other descriptor.
TEST_F(HelperFolder, TheHelperGetsItsSocketAndNothingElse) {
  const CheckedHelperFile checked = OpenHelperFile(helper_.string(), getuid());
  ASSERT_EQ(checked.verdict, V::kSafe);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
  const int inheritable = open("/dev/zero", O_RDONLY);  // no O_CLOEXEC
  sigset_t usr1;
  sigset_t previousMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &previousMask);
  struct sigaction ignore {};
  struct sigaction previousInt {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &previousInt);

  const pid_t child = StartHelperFile(checked.file.get(), pair[1]);

  sigaction(SIGINT, &previousInt, nullptr);
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  close(inheritable);
  close(pair[1]);
  ASSERT_GT(child, 0);
  EXPECT_EQ(Receive(pair[0]).size(), helper::kAnswerSize) << "no hello";
  EXPECT_EQ(Receive(pair[0]),
            "fds=0,1,2,3 stdin=/dev/null stdout=/dev/null env=0 argv0=lantrova-net-helper "
            "blocked=0000000000000000 ignored=0000000000000000");
  close(pair[0]);
  EXPECT_EQ(ExitCodeOf(child), 0);
}

TEST_F(HelperFolder, AFileThatCannotBeExecutedEndsTheChildAtOnce) {
  ASSERT_EQ(chmod(helper_.c_str(), 0644), 0);  // no execute bit: not even root may run it
  const UniqueFd file(open(helper_.c_str(), O_PATH | O_CLOEXEC));
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
  const pid_t child = StartHelperFile(file.get(), pair[1]);
  close(pair[1]);
  ASSERT_GT(child, 0);
  EXPECT_EQ(Receive(pair[0]), "") << "the file ran";
  close(pair[0]);
  EXPECT_EQ(ExitCodeOf(child), 127);
  EXPECT_FALSE(Started());
}

// The program's own start: a safe helper is started and serves; the same
// file in a sticky world-writable folder is not started at all.
TEST_F(HelperFolder, StartRunsOnlyASafeFile) {
  V verdict = V::kMissing;
  auto connection = NetHelperConnection::Start(helper_.string(), &verdict);
  EXPECT_EQ(verdict, V::kSafe);
  EXPECT_NE(connection, nullptr);
  connection.reset();
  EXPECT_TRUE(Started());

  fs::remove(helper_.string() + ".started");
  ASSERT_EQ(chmod(folder_.c_str(), 01777), 0);
  EXPECT_EQ(NetHelperConnection::Start(helper_.string(), &verdict), nullptr);
  EXPECT_EQ(verdict, V::kFolderWritable);
  EXPECT_FALSE(Started());
}

// As an ordinary user (nobody, in a child process): a helper that another
// user planted in a sticky world-writable folder of root's is not started;
// the user's own one in the user's own folder is.
struct PlantedCase {
  const char* name;
  uid_t fileOwner;
  mode_t folderMode;
  uid_t folderOwner;
  V expected;
};

class StartAsAnotherUser : public HelperFolder, public testing::WithParamInterface<PlantedCase> {};

TEST_P(StartAsAnotherUser, StartsOnlyWhatNobodyElseCouldHavePlanted) {
  if (geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  const PlantedCase& c = GetParam();
  ASSERT_EQ(chown(helper_.c_str(), c.fileOwner, c.fileOwner), 0);
  ASSERT_EQ(chown(folder_.c_str(), c.folderOwner, c.folderOwner), 0);
  ASSERT_EQ(chmod(folder_.c_str(), c.folderMode), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0)
      _exit(100);
    V verdict = V::kMissing;
    const bool started = NetHelperConnection::Start(helper_.string(), &verdict) != nullptr;
    _exit(static_cast<int>(verdict) + (started ? 50 : 0));
  }
  ASSERT_GT(child, 0);
  const bool expectStarted = c.expected == V::kSafe;
  EXPECT_EQ(ExitCodeOf(child), static_cast<int>(c.expected) + (expectStarted ? 50 : 0));
  EXPECT_EQ(Started(), expectStarted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartAsAnotherUser,
    testing::Values(PlantedCase{"PlantedByAnotherUserInAStickyFolder", kPlanter, 01777, 0, V::kFileOwner},
                    PlantedCase{"OwnFileInAStickyFolder", kNobody, 01777, 0, V::kFolderWritable},
                    PlantedCase{"OwnFileInOwnFolder", kNobody, 0755, kNobody, V::kSafe}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
