/*
 * Implements the window program's small helpers: the adapter list cut down to the first address
 * and the gateway, the program directory ending in a separator, text splitting and trimming, a
 * lenient number reader with a clamped conversion to int, and Chinese-style date and time texts.
 */
#include "window_scanner/run_time.h"

#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <limits>

#include "platform/network/adapters.h"

namespace window_scanner {

std::vector<AdapterRecord> ListAdapters() {
  std::vector<AdapterRecord> records;
  for (const platform::Adapter& adapter : platform::ListAdapters()) {
    AdapterRecord record;
    // An adapter with no address keeps an empty ipText.
    if (!adapter.addresses.empty()) record.ipText = adapter.addresses.front().ipText;
    record.gatewayText = adapter.gatewayText;
    records.push_back(std::move(record));
  }
  return records;
}

QString WithTrailingSeparator(const QString& directory) {
  const QString separator = QDir::separator();
  return directory.endsWith(separator) ? directory : directory + separator;
}

QString GetProgramDirectory() {
  // Native separators come first, so the appended separator matches the rest of the path.
  return WithTrailingSeparator(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

QStringList SplitText(const QString& text, const QString& separator) {
  return text.split(separator, Qt::KeepEmptyParts);
}

std::string TrimBothEnds(const std::string& text) {
  // Tabs and other white space stay: "  a b " gives "a b", and a text of only spaces gives an
  // empty one.
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

double TextToNumber(const QString& text) {
  // Reads the longest leading part that forms a decimal number.
  const QString s = text.trimmed();
  qsizetype i = 0;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
  const qsizetype digitsStart = i;
  while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) ++i;
  bool anyDigit = i > digitsStart;
  // A point is taken only with a digit on one side: "5." reads 5, ".5" reads 0.5, "-3.5x" stops
  // after four characters and reads -3.5, and a lone "." reads 0.
  if (i < s.size() && s[i] == u'.') {
    qsizetype j = i + 1;
    while (j < s.size() && s[j].isDigit() && s[j].unicode() < 128) ++j;
    if (j > i + 1) anyDigit = true;
    if (anyDigit) i = j;
  }
  if (!anyDigit) return 0.0;
  bool ok = false;
  const double value = s.left(i).toDouble(&ok);
  return ok ? value : 0.0;
}

int TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  // Clamped before the cast: 3e9 gives INT_MAX, -2.5 truncates to -2, and NaN gives 0.
  if (value <= lo) return std::numeric_limits<int>::min();
  if (value >= hi) return std::numeric_limits<int>::max();
  return static_cast<int>(std::trunc(value));
}

QString TimeToText(const QDateTime& time, TimePart part) {
  return part == TimePart::kDate ? time.toString(QStringLiteral("yyyy年MM月dd日"))
                                : time.toString(QStringLiteral("HH时mm分ss秒"));
}

QDateTime CurrentTime() { return QDateTime::currentDateTime(); }

}  // namespace window_scanner
