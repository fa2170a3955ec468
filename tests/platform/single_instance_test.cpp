/*
 * Checks how the single-instance lock path is built and how the lock behaves between processes.
 * The path cases call the internal path function directly with a lock name, runtime directory and
 * uid. Every process test gets a fresh temporary XDG_RUNTIME_DIR and makes each lock attempt in a
 * forked child, so the test process itself never holds a lock. Holder keeps a child alive with the
 * lock until End(); AcquireInChild tries once and exits at once. The planted cases put a bad file
 * at the lock path first and expect kUnavailable.
 */
#include "platform/desktop/single_instance.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/desktop/single_instance_internal.h"

#include "tests/platform/row_printing.h"

namespace platform {
namespace {

PRINT_TABLE_ROWS_BY_NAME()

namespace fs = std::filesystem;

// --- where the lock file lives ----------------------------------------------------

struct PathCase {
  // Used as the test name suffix by the instantiation's name generator.
  const char* name;
  std::string lockName;
  const char* runtimeDir;
  // Appears only in the /tmp fallback name: NoRuntimeDir with uid 1000 gives
  // /tmp/Lantrova-1000.lock.
  uid_t uid;
  std::string expected;
};

class LockPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(LockPathTest, NamesThePerUserFile) {
  const PathCase& c = GetParam();
  EXPECT_EQ(detail::SingleInstanceLockPath(c.lockName, c.runtimeDir, c.uid), c.expected);
}

// SlashInName shows that slashes in the name become underscores: "../etc/Lantrova" turns into
// ".._etc_Lantrova.lock", so the file stays inside /run/user/7. A trailing slash on the directory
// is not doubled.
INSTANTIATE_TEST_SUITE_P(
    Cases, LockPathTest,
    testing::Values(PathCase{"RuntimeDir", "Lantrova", "/run/user/1000", 1000, "/run/user/1000/Lantrova.lock"},
                    PathCase{"RuntimeDirWithSlash", "Lantrova", "/run/user/1000/", 1000, "/run/user/1000/Lantrova.lock"},
                    PathCase{"NoRuntimeDir", "Lantrova", nullptr, 1000, "/tmp/Lantrova-1000.lock"},
                    PathCase{"EmptyRuntimeDir", "Lantrova", "", 0, "/tmp/Lantrova-0.lock"},
                    // A relative value is to be ignored (XDG base directory rules).
                    PathCase{"RelativeRuntimeDir", "Lantrova", "run/user", 1000, "/tmp/Lantrova-1000.lock"},
                    PathCase{"SlashInName", "../etc/Lantrova", "/run/user/7", 7, "/run/user/7/.._etc_Lantrova.lock"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the lock between processes -------------------------------------------------------

// Each test gets its own runtime directory.
class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
    // literal.
    char pattern[] = "/tmp/lantrova-lock-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The optional separates an unset variable from an empty one, so TearDown can restore either
    // state exactly.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntimeDir_ = old;
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (oldRuntimeDir_)
      ::setenv("XDG_RUNTIME_DIR", oldRuntimeDir_->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    // The error_code overload keeps teardown from throwing, for example after MissingRuntimeDir
    // has already removed the directory.
    fs::remove_all(dir_, ignored);
  }

  fs::path LockFile(const std::string& name) const { return dir_ / (name + ".lock"); }

  fs::path dir_;
  std::optional<std::string> oldRuntimeDir_;
};

// Runs AcquireSingleInstanceLock in a fresh child process; the child's end
// releases whatever it took.
InstanceLock AcquireInChild(const std::string& name) {
  // Each attempt runs in its own process, so it competes with Holder exactly as a second program
  // would.
  const pid_t pid = ::fork();
  // The lock result travels as the exit status, which keeps only 8 bits; _exit skips the child's
  // copy of test-framework cleanup.
  if (pid == 0) ::_exit(static_cast<int>(AcquireSingleInstanceLock(name)));
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that was killed by a signal or exited abnormally counts as kUnavailable.
  return WIFEXITED(status) ? static_cast<InstanceLock>(WEXITSTATUS(status)) : InstanceLock::kUnavailable;
}

// A child process that takes the lock, optionally starts a long-running
// program, and holds on until End().
class Holder {
 public:
  explicit Holder(const std::string& name, bool startProgram = false) {
    int toChild[2], fromChild[2];
    // If a pipe fails, pid_ stays -1 and result_ stays kUnavailable, so the caller's ASSERT on
    // result() fails.
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      // report[0] carries the lock result and report[1] carries the started program's pid, or 0
      // when none was started or the spawn failed.
      int report[2] = {static_cast<int>(AcquireSingleInstanceLock(name)), 0};
      if (startProgram) {
        char sleepPath[] = "/bin/sleep";
        char seconds[] = "60";
        char* argv[] = {sleepPath, seconds, nullptr};
        pid_t program = 0;
        report[1] = posix_spawn(&program, sleepPath, nullptr, nullptr, argv, environ) == 0 ? program : 0;
      }
      (void)!::write(fromChild[1], report, sizeof report);
      // The read blocks until the parent closes release_, so the child holds the lock exactly
      // until End().
      char ignored;
      (void)!::read(toChild[0], &ignored, 1);  // returns when the parent closes its end
      ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    release_ = toChild[1];
    int report[2] = {static_cast<int>(InstanceLock::kUnavailable), 0};
    // A short read, such as when the child died before writing, leaves the kUnavailable and 0
    // defaults.
    if (::read(fromChild[0], report, sizeof report) == sizeof report) {
      result_ = static_cast<InstanceLock>(report[0]);
      program_ = report[1];
    }
    ::close(fromChild[0]);
  }
  // The started sleep outlives its starter, so the destructor kills it to leave no stray process.
  ~Holder() {
    End();
    if (program_ > 0) ::kill(program_, SIGKILL);
  }
  void End() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    // Waiting until the child is reaped means its lock is gone before the next AcquireInChild
    // runs, so the test does not race it.
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  InstanceLock result() const { return result_; }
  pid_t program() const { return program_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  pid_t program_ = 0;
  InstanceLock result_ = InstanceLock::kUnavailable;
};

TEST_F(SingleInstanceTest, SecondProcessIsRefusedUntilTheFirstEnds) {
  Holder first("Lantrova");
  ASSERT_EQ(first.result(), InstanceLock::kAcquired);
  EXPECT_EQ(AcquireInChild("Lantrova"), InstanceLock::kAlreadyRunning);
  // A different name maps to a different lock file, so it must succeed even while "Lantrova" is
  // held.
  EXPECT_EQ(AcquireInChild("Lantrova005"), InstanceLock::kAcquired) << "another name must not collide";
  first.End();
  EXPECT_EQ(AcquireInChild("Lantrova"), InstanceLock::kAcquired);
}

TEST_F(SingleInstanceTest, AProgramStartedByTheHolderDoesNotKeepTheLock) {
  Holder first("Lantrova", /*startProgram=*/true);
  ASSERT_EQ(first.result(), InstanceLock::kAcquired);
  ASSERT_GT(first.program(), 0);
  first.End();
  // The started program still runs; the lock went with its starter.
  ASSERT_EQ(::kill(first.program(), 0), 0);
  EXPECT_EQ(AcquireInChild("Lantrova"), InstanceLock::kAcquired);
}

// Lock files that must not be used: the lock is then unavailable, and the
// program runs without the guard rather than trusting them.
struct PlantCase {
  const char* name;
  std::function<void(const fs::path& lockFile, const fs::path& dir)> plant;
  // Only root can chown a file to another owner, so the case is skipped otherwise.
  bool needsRoot;
};

class PlantedLockFileTest : public SingleInstanceTest, public testing::WithParamInterface<PlantCase> {};

TEST_P(PlantedLockFileTest, IsNotUsed) {
  if (GetParam().needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  GetParam().plant(LockFile("Lantrova"), dir_);
  EXPECT_EQ(AcquireInChild("Lantrova"), InstanceLock::kUnavailable);
  // "victim" is the dangling target in SymlinkToMissingFile; its existence would mean the lock
  // opened through the link.
  EXPECT_FALSE(fs::exists(dir_ / "victim")) << "the lock followed a link and created its target";
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedLockFileTest,
    testing::Values(
        PlantCase{"SymlinkToMissingFile",
                  [](const fs::path& lock, const fs::path& dir) { fs::create_symlink(dir / "victim", lock); }, false},
        PlantCase{"SymlinkToOwnFile",
                  [](const fs::path& lock, const fs::path& dir) {
                    fs::create_directory(dir / "elsewhere");
                    const int fd = ::open((dir / "elsewhere" / "file").c_str(), O_CREAT | O_WRONLY, 0600);
                    ::close(fd);
                    fs::create_symlink(dir / "elsewhere" / "file", lock);
                  },
                  false},
        PlantCase{"Directory", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }, false},
        PlantCase{"FileOfAnotherUser",
                  [](const fs::path& lock, const fs::path&) {
                    // The file is created as the test user and is handed to another owner below.
                    const int fd = ::open(lock.c_str(), O_CREAT | O_WRONLY, 0666);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
                    ::close(fd);
                  },
                  true},
        PlantCase{"MissingRuntimeDir", [](const fs::path&, const fs::path& dir) { fs::remove_all(dir); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
