#pragma once
// The small run time the window program leans on: texts, time, the program
// directory and the adapter list. Work reaches the UI thread through the
// shared hand-off (ui_common/ui_handoff.h).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace window_scanner {

// One entry of the adapter list: only the address and the gateway are read.
struct AdapterRecord {
  std::string ipText;       // the adapter's first IPv4 address
  std::string gatewayText;  // "0.0.0.0" when the adapter has none
};

// The machine's adapters in interface order.
std::vector<AdapterRecord> ListAdapters();

// Directory of the running program file, ending in the platform's separator.
QString GetProgramDirectory();
// Appends the separator when the text does not already end in one.
QString WithTrailingSeparator(const QString& directory);

// Splits at every separator, keeping empty parts.
QStringList SplitText(const QString& text, const QString& separator);
// Drops leading and trailing spaces (only spaces).
std::string TrimBothEnds(const std::string& text);
// The number that a text begins with ("12abc" reads 12, "-3.5" reads -3.5);
// 0 for a text that does not begin with a number.
double TextToNumber(const QString& text);
// A number truncated toward zero and held within the 32-bit signed range.
int TruncateToInt(double value);

enum class TimePart { kDate, kTime };
// Local date as "2026年03月07日" or time of day as "09时05分02秒".
QString TimeToText(const QDateTime& time, TimePart part);
QDateTime CurrentTime();

}  // namespace window_scanner
