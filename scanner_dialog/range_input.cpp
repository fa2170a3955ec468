#include "scanner_dialog/range_input.h"

#include <array>
#include <climits>
#include <cstdlib>

#include "platform/wire/address_text.h"

namespace scanner_dialog {

namespace {

// The longest address text, counted in QString's characters.
constexpr int kMaxAddressLength = static_cast<int>(platform::kMaxDottedTextLength);

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The start text cut back to its last dot (kept), followed by "255".
QString BlockEnd(const QString& start) { return start.left(start.lastIndexOf(u'.') + 1) + QStringLiteral("255"); }

}  // namespace

StartTextCheck CheckStartText(const QString& start) {
  if (start.size() > kMaxAddressLength) {
    return {StartTextCheck::kCorrect, start.left(kMaxAddressLength), kMaxAddressLength};
  }
  int dots = 0;
  for (int i = 0; i < start.size(); ++i) {
    const QChar c = start[i];
    if (!IsDigit(c) && c != u'.') return {StartTextCheck::kCorrect, start.left(i), i};
    if (c != u'.') continue;
    if (i + 1 < start.size() && start[i + 1] == u'.') {
      return {StartTextCheck::kCorrect, start.left(i + 1), i + 1};
    }
    if (++dots == 4) return {StartTextCheck::kCorrect, start.left(i), i};
  }
  // Four digits without a dot: the fourth becomes the first dot.
  if (start.size() > 3 && dots == 0) return {StartTextCheck::kCorrectAndGoOn, start.left(3) + u'.', 4};
  if (start.startsWith(u'.')) return {StartTextCheck::kCorrect, QString(), 0};
  return {StartTextCheck::kAccept, start, 0};
}

EndCompletion CompleteEndText(const QString& start, const QString& end, int startLength, int endLength,
                              int endAutoFilled) {
  // A jump of two or more characters is a paste or a write from code: the
  // end becomes the start's block end at once.
  if (startLength - endLength >= 2) return {BlockEnd(start), 1};
  if (start.count(u'.') < 3) return {start, 0};
  if (endAutoFilled == 0) return {BlockEnd(start), 1};
  return {end, endAutoFilled};
}

std::optional<uint32_t> ParseRangeAddress(const QString& text) {
  if (text.isEmpty() || text.size() > kMaxAddressLength) return std::nullopt;
  const QByteArray bytes = text.toUtf8();
  // Read as a C string: the text ends at its first zero character.
  return platform::HostOrderOfDottedText(bytes.constData());
}

QString DottedAddress(uint32_t hostOrder) {
  return QString::fromStdString(platform::DottedTextOfHostOrder(hostOrder));
}

// Unsigned arithmetic wraps modulo 2^32, which is what the stepping wants.
AddressBlock PreviousBlock(uint32_t start, bool classC) {
  if (classC) {
    const uint32_t a = (start & 0xFFFFFF00u) - 256u;
    return {a, a + 255u};
  }
  const uint32_t a = (start & 0xFFFF0000u) - 65536u;
  return {a, a + 65535u};
}

AddressBlock NextBlock(uint32_t end, bool classC) {
  if (classC) {
    const uint32_t a = (end & 0xFFFFFF00u) + 256u;
    return {a, a + 255u};
  }
  const uint32_t a = (end & 0xFFFF0000u) + 65536u;
  return {a, a + 65535u};
}

AddressBlock ClassCBlockOf(uint32_t address) {
  const uint32_t a = address & 0xFFFFFF00u;
  return {a, a + 255u};
}

const SpeedLevel* FindSpeedLevel(int level) {
  static constexpr std::array<SpeedLevel, kMaxSpeedLevel> kLevels{{
      {"慢速", "慢速：适合带宽较窄/性能偏低主机", 40},
      {"中速", "中速：速度一般，SNMP模块智能介入扫描", 80},
      {"中高速", "中高速：速度快，SNMP模块智能介入扫描", 200},
      {"高速", "高速：速度很快，解析主机名", 400},
      {"极速", "极速：速度极快，不解析主机名", 512},
  }};
  if (level < 1 || level > kMaxSpeedLevel) return nullptr;
  return &kLevels[level - 1];
}

int LeadingNumber(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // strtol reads what atoi reads; clamp so that a long run of digits stays
  // an int (atoi's overflow is undefined).
  const long value = std::strtol(bytes.constData(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace scanner_dialog
