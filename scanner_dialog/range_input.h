#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace scanner_dialog {

// The rules of the range and speed inputs as plain functions over texts.

// The start address check made at every change of the start edit.
struct StartTextCheck {
  enum Outcome {
    kAccept,          // the text stands; complete the end address from it
    kCorrect,         // write `text` with the caret at `caret`; nothing more
    kCorrectAndGoOn,  // as kCorrect, then complete the end address
  };
  Outcome outcome = kAccept;
  QString text;
  int caret = 0;
};
StartTextCheck CheckStartText(const QString& start);

// The end address that follows the start address. startLength and
// endLength are the lengths measured when the check began; endAutoFilled is
// the flag that remembers an end completed with "255".
struct EndCompletion {
  QString endText;
  int endAutoFilled = 0;
};
EndCompletion CompleteEndText(const QString& start, const QString& end, int startLength, int endLength,
                              int endAutoFilled);

// An address text as inet_addr reads it, in host byte order; nullopt for an
// empty text, one longer than 15 characters or one inet_addr refuses
// (255.255.255.255 included).
std::optional<uint32_t> ParseRangeAddress(const QString& text);
QString DottedAddress(uint32_t hostOrder);

// The block before the start address's block, and the block after the end
// address's block: class C steps by 256 addresses, class B by 65,536, both
// modulo 2^32.
struct AddressBlock {
  uint32_t start = 0;
  uint32_t end = 0;
};
AddressBlock PreviousBlock(uint32_t start, bool classC);
AddressBlock NextBlock(uint32_t end, bool classC);
// The class-C block of an address.
AddressBlock ClassCBlockOf(uint32_t address);

// The speed levels 1 to 5.
struct SpeedLevel {
  const char* label;
  const char* statusText;
  int32_t probeLimit;
};
inline constexpr int kMaxSpeedLevel = 5;
// Level 1 to 5, or nullptr.
const SpeedLevel* FindSpeedLevel(int level);
// The decimal number at the head of a text, as atoi reads it (0 if none).
int LeadingNumber(const QString& text);

}  // namespace scanner_dialog
