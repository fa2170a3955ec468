#pragma once
// A small full disk for the tests of saving and of the vendor file.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>

namespace window_scanner::test {

// A tmpfs of a few pages mounted over a folder, in a mount namespace of the
// calling thread alone whose mounts are private, so nothing reaches the
// machine's own mounts; filled up on request. Needs root.
class FullDisk {
 public:
  // Root can; in CI the test must not skip, so there it tries and fails.
  static bool CanMount() { return ::geteuid() == 0 || qEnvironmentVariableIsSet("CI"); }
  ~FullDisk() {
    if (!mountPoint_.isEmpty()) ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
  }
  // Empty when mounted, else what failed.
  QString Mount(const QString& mountPoint) {
    if (::unshare(CLONE_NEWNS) != 0) return QStringLiteral("unshare: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return QStringLiteral("private /: ") + std::strerror(errno);
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=64k,mode=0700") != 0)
      return QStringLiteral("tmpfs: ") + std::strerror(errno);
    mountPoint_ = mountPoint;
    return {};
  }
  // Writes a filler file until the disk is full.
  bool Fill() {
    QFile filler(mountPoint_ + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const QByteArray page(4096, 'f');
    while (filler.write(page) == page.size()) {
    }
    return filler.error() != QFileDevice::NoError;
  }

 private:
  QString mountPoint_;
};

}  // namespace window_scanner::test
