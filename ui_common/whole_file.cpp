#include "ui_common/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ui_common {

namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The whole range by `transfer` (pread or pwrite), across short transfers;
// false with errno set.
template <typename Transfer, typename Byte>
bool TransferFully(const Transfer& transfer, int fd, Byte* data, size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t done = transfer(fd, data, size, offset);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = EIO;
      return false;
    }
    data += done;
    size -= size_t(done);
    offset += done;
  }
  return true;
}

// False without touching `reason` when the file cannot even be opened.
bool WriteInPlace(const QString& path, const QByteArray& bytes, QString* reason) {
  // No creation and no truncation: the file must exist, and stays whole
  // until the new content is in. Read too, to keep the old bytes that get
  // overwritten. Non-blocking, so that a FIFO under the name does not hang
  // the program; it is refused below.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool written = false;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (reason) *reason = SystemReason(EINVAL);
  } else {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    written = ReplaceContentInPlace(fd, bytes, reason, ::pwrite);
    // The content must be on the disk before the save counts as done.
    if (written && ::fsync(fd) != 0) {
      if (reason) *reason = SystemReason(errno);
      written = false;
    }
  }
  if (::close(fd) != 0 && written) {
    if (reason) *reason = SystemReason(errno);
    written = false;
  }
  return written;
}

}  // namespace

bool ReplaceContentInPlace(int fd, const QByteArray& bytes, QString* reason, const PositionalWrite& write) {
  auto fail = [reason](int error) {
    if (reason) *reason = SystemReason(error);
    return false;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(errno);
  const off_t oldSize = info.st_size;
  const off_t newSize = off_t(bytes.size());
  const size_t overlap = size_t(std::min(oldSize, newSize));
  // The old bytes that the new ones overwrite, to put back on a failure;
  // no more than the new content's own size.
  QByteArray old(qsizetype(overlap), '\0');
  if (!TransferFully(::pread, fd, old.data(), overlap, 0)) return fail(errno);

  // The part beyond the old end first: it alone needs new space, and a full
  // disk there costs nothing but cutting the file back to its old length.
  if (newSize > oldSize &&
      !TransferFully(write, fd, bytes.constData() + oldSize, size_t(newSize - oldSize), oldSize)) {
    const int error = errno;
    (void)::ftruncate(fd, oldSize);
    return fail(error);
  }
  auto restore = [&] {
    const int error = errno;
    (void)TransferFully(write, fd, old.constData(), overlap, 0);
    (void)::ftruncate(fd, oldSize);
    return fail(error);
  };
  if (!TransferFully(write, fd, bytes.constData(), overlap, 0)) return restore();
  if (newSize < oldSize && ::ftruncate(fd, newSize) != 0) return restore();
  return true;
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* reason) {
  QSaveFile file(path);
  // Qt's own fallback would empty the target first; ours keeps it.
  file.setDirectWriteFallback(false);
  // Unbuffered: every write reaches the file at once and its failure shows
  // here. A buffered QSaveFile (Qt 6.4) commits after a failed flush and
  // leaves an empty file in place of the old one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    if (reason) *reason = file.errorString();
    // No temporary file beside the target: write an existing file in place.
    // When that cannot even open the file, the first reason stands.
    return QFileInfo::exists(path) && WriteInPlace(path, bytes, reason);
  }
  if (file.write(bytes) != bytes.size()) {
    if (reason) *reason = file.errorString();
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    if (reason) *reason = file.errorString();
    return false;
  }
  return true;
}

}  // namespace ui_common
