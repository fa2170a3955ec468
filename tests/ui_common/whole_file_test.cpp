// Saving a file whole (the reports of Lantrova, the lists of Lantrova005):
// through a temporary file where the folder allows, in place where only the
// file may be written, and never losing the old content. The permission
// cases run as an unprivileged user: a child process that drops to
// "nobody" when the test runs as root.
#include "ui_common/whole_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace {

using ui_common::PositionalWrite;
using ui_common::ReplaceContentInPlace;
using ui_common::WriteFileWhole;

const QByteArray kOld = "the old report, longer than the new one: 0123456789";
const QByteArray kNew = "<HTML>new report</HTML>";

QByteArray Content(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs `work` in a child process as an unprivileged user and returns its
// exit code. As root the child takes the identity of "nobody" (permission
// bits do not stop root); otherwise it keeps the test's own. fork is safe
// here: this test process starts no threads.
int RunUnprivileged(const std::function<int()>& work) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
          ::setuid(nobody->pw_uid) != 0) {
        std::fprintf(stderr, "cannot become nobody\n");
        ::_exit(90);
      }
    }
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

struct PlaceCase {
  const char* name;
  bool folderWritable;
  std::optional<mode_t> oldFile;  // mode of an existing target; none: no file
  bool saved;                     // the new report is there afterwards
};
// Test names show the row name, not the bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class SavePlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(SavePlace, SavedWhereTheUserMayWriteOtherwiseUntouched) {
  const PlaceCase& c = GetParam();
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  ::chmod(QFile::encodeName(base.path()).constData(), 0755);  // nobody may pass
  const QString folder = base.filePath(QStringLiteral("reports"));
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString target = folder + QStringLiteral("/MAC_2017-09-01_08.05.09.html");
  if (c.oldFile) {
    ASSERT_TRUE(WriteFile(target, kOld));
    ::chmod(QFile::encodeName(target).constData(), *c.oldFile);
  }
  ::chmod(QFile::encodeName(folder).constData(), c.folderWritable ? 0777 : 0555);

  const int code = RunUnprivileged([&] {
    QString reason;
    const bool ok = WriteFileWhole(target, kNew, &reason);
    if (!ok && reason.isEmpty()) return 3;  // a failure must say why
    return ok ? 0 : 1;
  });
  ::chmod(QFile::encodeName(folder).constData(), 0755);

  EXPECT_EQ(code, c.saved ? 0 : 1);
  if (c.saved) {
    EXPECT_EQ(Content(target), kNew);
  } else if (c.oldFile) {
    EXPECT_EQ(Content(target), kOld);
  } else {
    EXPECT_FALSE(QFile::exists(target));
  }
  QStringList expected;
  if (c.saved || c.oldFile) expected.append(QFileInfo(target).fileName());
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), expected) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Places, SavePlace,
    testing::Values(PlaceCase{"NewFileInWritableFolder", true, std::nullopt, true},
                    PlaceCase{"ReplacedInWritableFolder", true, 0666, true},
                    PlaceCase{"WritableFileInReadOnlyFolder", false, 0666, true},
                    PlaceCase{"ReadOnlyFileInReadOnlyFolder", false, 0444, false},
                    PlaceCase{"NoFileInReadOnlyFolder", false, std::nullopt, false},
                    PlaceCase{"ReadOnlyFileInWritableFolder", true, 0444, false}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// In place, a write that fails (here: past the file-size limit, as on a
// full disk) leaves the old content as it was.
TEST(SaveInPlace, AFailedWriteInAReadOnlyFolderKeepsTheOldFile) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  ::chmod(QFile::encodeName(base.path()).constData(), 0755);
  const QString folder = base.filePath(QStringLiteral("reports"));
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString target = folder + QStringLiteral("/report.html");
  ASSERT_TRUE(WriteFile(target, kOld));
  ::chmod(QFile::encodeName(target).constData(), 0666);
  ::chmod(QFile::encodeName(folder).constData(), 0555);
  const QByteArray large(4096, 'x');

  const int code = RunUnprivileged([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{256, 256};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
    QString reason;
    return WriteFileWhole(target, large, &reason) ? 0 : (reason.isEmpty() ? 3 : 1);
  });
  ::chmod(QFile::encodeName(folder).constData(), 0755);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(Content(target), kOld);
}

// A write that fails part-way, at each step of the in-place replacement:
// what was written comes out again and the old content is back.
struct FailureCase {
  const char* name;
  QByteArray replacement;
  off_t failingOffset;  // the write at this offset fails after half its bytes
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ReplaceInPlace : public testing::TestWithParam<FailureCase> {};

TEST_P(ReplaceInPlace, AFailingWriteBringsTheOldContentBack) {
  const FailureCase& c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("report.txt"));
  ASSERT_TRUE(WriteFile(path, kOld));
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
  ASSERT_GE(fd, 0);
  bool failed = false;
  const PositionalWrite failOnce = [&](int f, const void* data, size_t size, off_t offset) -> ssize_t {
    if (!failed && offset == c.failingOffset) {
      failed = true;
      ::pwrite(f, data, size / 2, offset);
      errno = ENOSPC;
      return -1;
    }
    return ::pwrite(f, data, size, offset);
  };
  QString reason;
  EXPECT_FALSE(ReplaceContentInPlace(fd, c.replacement, &reason, failOnce));
  ::close(fd);
  EXPECT_TRUE(failed) << "the failing write was never made";
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(Content(path), kOld);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ReplaceInPlace,
    testing::Values(FailureCase{"WhileGrowing", kOld + kOld, off_t(kOld.size())},
                    FailureCase{"WhileOverwritingLonger", kOld + kOld, 0},
                    FailureCase{"WhileOverwritingShorter", kNew, 0}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

struct SizeCase {
  const char* name;
  QByteArray replacement;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class ReplaceInPlaceSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(ReplaceInPlaceSizes, TheFileHoldsExactlyTheNewContent) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("report.txt"));
  ASSERT_TRUE(WriteFile(path, kOld));
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
  ASSERT_GE(fd, 0);
  QString reason;
  EXPECT_TRUE(ReplaceContentInPlace(fd, GetParam().replacement, &reason, ::pwrite)) << reason.toStdString();
  ::close(fd);
  EXPECT_EQ(Content(path), GetParam().replacement);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReplaceInPlaceSizes,
                         testing::Values(SizeCase{"Shorter", kNew}, SizeCase{"Longer", kOld + kNew},
                                         SizeCase{"SameLength", QByteArray(kOld.size(), 'n')},
                                         SizeCase{"Empty", QByteArray()}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

}  // namespace
