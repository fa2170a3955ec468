#include "window_scanner/vendor_lists.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/netcore/unique_fd.h"
#include "window_scanner/run_time.h"

namespace window_scanner {

namespace {

constexpr std::size_t kPrefixLength = 8;  // "AA-BB-CC"
constexpr mode_t kVendorFileMode = 0600;  // the file lives only while the program starts

std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Frees the name for a new file. A regular file of our own (left by an
// earlier run) is removed; anything else there (a link, a FIFO, a
// directory, another user's file) is left alone, and the name stays taken.
bool FreeName(const std::string& path) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) return errno == ENOENT;
  if (!S_ISREG(entry.st_mode) || entry.st_uid != ::geteuid()) return false;
  return ::unlink(path.c_str()) == 0;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReadAllFromStart(int fd, std::string& out) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// Removes the name only while it still names the file fd holds: another
// copy of the program may have put its own file there meanwhile.
void RemoveIfStillOurs(const std::string& path, int fd) {
  struct stat ours {};
  struct stat entry {};
  if (::fstat(fd, &ours) == 0 && ::lstat(path.c_str(), &entry) == 0 &&
      ours.st_dev == entry.st_dev && ours.st_ino == entry.st_ino)
    ::unlink(path.c_str());
}

}  // namespace

void AddVendorLine(std::string_view line, VendorLists& lists) {
  const auto bar = line.find('|');
  if (bar == std::string_view::npos) return;
  const std::string_view first = line.substr(0, bar);
  std::string_view second = line.substr(bar + 1);
  const auto nextBar = second.find('|');
  if (nextBar != std::string_view::npos) second = second.substr(0, nextBar);
  lists.prefixes.push_back(TrimBothEnds(std::string(first)));
  lists.names.push_back(TrimBothEnds(std::string(second)));
}

VendorLists ParseVendorText(std::string_view text) {
  VendorLists lists;
  while (!text.empty()) {
    const auto lf = text.find('\n');
    const std::string_view line = lf == std::string_view::npos ? text : text.substr(0, lf + 1);
    AddVendorLine(WithoutLineEnd(line), lists);
    text.remove_prefix(line.size());
  }
  return lists;
}

VendorLists LoadVendorTable(const QString& programDirectory, std::string_view tableText) {
  const std::string path =
      QFile::encodeName(programDirectory + QString::fromUtf8(kVendorFileName)).toStdString();
  // Created new, never through a link and never into a file that exists: a
  // planted link or file cannot make a start-up (as root, say) write
  // anywhere but into a file of its own. The text is read back through the
  // same descriptor, so nothing swapped in under the name is read.
  if (FreeName(path)) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          kVendorFileMode);
    if (fd >= 0) {
      const platform::UniqueFd file(fd);
      std::string readBack;
      const bool roundTrip = WriteAll(fd, tableText) && ReadAllFromStart(fd, readBack) &&
                             readBack == tableText;
      // A partly written file is not left behind either.
      RemoveIfStillOurs(path, fd);
      if (roundTrip) return ParseVendorText(readBack);
    }
  }
  return ParseVendorText(tableText);
}

std::ptrdiff_t FindVendor(const VendorLists& lists, std::string_view macText) {
  const std::string_view key = macText.substr(0, std::min(macText.size(), kPrefixLength));
  if (key.empty()) return -1;
  for (std::size_t i = 0; i < lists.prefixes.size(); ++i) {
    if (lists.prefixes[i] == key) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

bool HasPcMakerMarker(std::string_view makerName) {
  for (std::string_view marker : kPcMakerMarkers) {
    if (makerName.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace window_scanner
