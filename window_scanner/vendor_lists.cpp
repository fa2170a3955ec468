#include "window_scanner/vendor_lists.h"

#include <QFile>

#include "window_scanner/run_time.h"

namespace window_scanner {

namespace {

constexpr std::size_t kPrefixLength = 8;  // "AA-BB-CC"

std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Reads the file back line by line. False when it cannot be opened or does
// not hold exactly the table: another copy of the program starting from the
// same directory may be rewriting it at this moment.
bool ReadVendorFile(const QString& path, std::string_view tableText, VendorLists& lists) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  if (std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())) != tableText) return false;
  lists = ParseVendorText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return true;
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
  const QString path = programDirectory + QString::fromUtf8(kVendorFileName);
  QFile file(path);
  bool written = false;
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    const auto size = static_cast<qint64>(tableText.size());
    written = file.write(tableText.data(), size) == size;
    written = file.flush() && written;
    file.close();
  }
  VendorLists lists;
  if (written && ReadVendorFile(path, tableText, lists)) {
    QFile::remove(path);
    return lists;
  }
  // The round trip failed: a partly written file is not left behind.
  QFile::remove(path);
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
