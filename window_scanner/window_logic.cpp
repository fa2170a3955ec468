/*
 * Holds the window's rules as plain functions with no widgets: choosing an adapter, stepping the
 * third octet, when typing moves the focus, and the texts for grid rows, saved lines, default file
 * names and status messages. The window calls these and writes the results into its controls,
 * which keeps every rule testable on its own. None of the functions keeps state between calls.
 */
#include "window_scanner/window_logic.h"

#include "window_scanner/window_texts.h"

namespace window_scanner {

std::optional<AdapterChoice> DetectAdapter(const std::vector<AdapterRecord>& adapters) {
  for (const AdapterRecord& adapter : adapters) {
    // The first adapter with a real gateway wins, even when its gateway does not split into four
    // parts; in that case no octets are given.
    if (adapter.gatewayText == "0.0.0.0") continue;
    AdapterChoice choice;
    choice.ipText = QString::fromStdString(adapter.ipText);
    choice.gatewayText = QString::fromStdString(adapter.gatewayText);
    const QStringList parts = SplitText(choice.gatewayText, QStringLiteral("."));
    if (parts.size() == 4) choice.octets = std::array<QString, 3>{parts[0], parts[1], parts[2]};
    return choice;
  }
  return std::nullopt;
}

QString SpinOctet(const QString& text, int step) {
  const int value = TruncateToInt(TextToNumber(text) + step);
  // A step below zero gives 0: "0" stepped by -1 becomes "0", while "3" stepped by +1 becomes "4".
  return QString::number(value < 0 ? 0 : value);
}

// Exactly three characters counts, so finishing "192" moves on, but "19" does not.
bool MovesFocusOnContent(const QString& content) { return content.size() == 3; }

bool MovesFocusOnKey(int qtKey, bool keypad, quint32 nativeScanCode) {
  // A keypad key never counts; otherwise the key code or the scan code alone is enough.
  if (keypad) return false;
  return qtKey == Qt::Key_Period || nativeScanCode == kPeriodKeyScanCode;
}

QString RowTypeText(const QString& addressText, const QString& ownAddressText, int rowIndex) {
  if (addressText == ownAddressText) return QStringLiteral("本机");
  // Any other row shows its number and a dot, so row 5 gives "5.".
  return QString::number(rowIndex) + QLatin1Char('.');
}

QString SaveLine(const QString& ip, const QString& mac, const QString& hostName,
                 const QString& maker) {
  const QString separator = QStringLiteral(" | ");
  const QString afterName = hostName.isEmpty() ? QStringLiteral("\t\t\t") : QStringLiteral("\t");
  return ip + QLatin1Char('\t') + separator + mac + separator + hostName + afterName + separator +
         maker;
}

QString DefaultSaveName(const QDateTime& now) {
  // The date and time texts are joined with nothing between them.
  return QStringLiteral("IP_MAC_") + TimeToText(now, TimePart::kDate) +
         TimeToText(now, TimePart::kTime);
}

QString CompletionText(const QString& statusText, qint64 elapsedSeconds) {
  return statusText + QStringLiteral("共用时 ") + QString::number(elapsedSeconds) +
         QStringLiteral("秒。");
}

QString NoEchoSocketText(int64_t addresses) {
  return QString::fromUtf8(kNoEchoSocketText).arg(addresses);
}

QString SaveFailedText(const QString& path) { return QString::fromUtf8(kSaveFailedText) + path; }

}  // namespace window_scanner
