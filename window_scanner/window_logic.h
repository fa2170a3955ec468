#pragma once
// Pure rules of the window program: which adapter presets the address
// boxes, the spin of the third octet, the focus moves between the address
// boxes, the row label, and the saved line layout.
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "window_scanner/run_time.h"

namespace window_scanner {

// What the adapter detection writes into the window.
struct AdapterChoice {
  QString ipText;       // this computer's address box
  QString gatewayText;  // its gateway box
  // The first three parts of a four-part gateway, for the octet boxes.
  std::optional<std::array<QString, 3>> octets;
};

// The first adapter whose gateway text is not exactly "0.0.0.0" (an empty
// gateway qualifies); nothing when none does.
std::optional<AdapterChoice> DetectAdapter(const std::vector<AdapterRecord>& adapters);

// The third octet after one press of the spin control: the number the text
// reads as plus step, truncated toward zero, never below 0, no upper bound.
QString SpinOctet(const QString& text, int step);

// An address box hands the focus on when its content is exactly three
// characters long after an edit.
bool MovesFocusOnContent(const QString& content);
// ... or on the main keyboard's period key (not the keypad's decimal key),
// with or without Shift. Shift turns the key into another character (">"
// on the US layout), so the key is also known by its native scan code where
// the platform gives one.
bool MovesFocusOnKey(int qtKey, bool keypad, quint32 nativeScanCode);
// The period key's native scan code under X11 and Wayland: evdev KEY_DOT
// (52) plus the offset of 8 that X key codes carry.
inline constexpr quint32 kPeriodKeyScanCode = 60;

// Column 0 of a result row: "本机" for this computer's own address, else
// the row's index followed by ".".
QString RowTypeText(const QString& addressText, const QString& ownAddressText, int rowIndex);

// One line of the saved results (without its line end): address, TAB,
// " | ", MAC, " | ", host name, one TAB after a name or three without one,
// " | ", maker.
QString SaveLine(const QString& ip, const QString& mac, const QString& hostName,
                 const QString& maker);

// The default name offered by the save dialog.
QString DefaultSaveName(const QDateTime& now);

// The status line at the end of a scan.
QString CompletionText(const QString& statusText, qint64 elapsedSeconds);
// The status line's text, in place of the start text, when some addresses
// could not be pinged because no ICMP socket could be opened.
QString NoEchoSocketText(int64_t addresses);
// The status line after a save that failed.
QString SaveFailedText(const QString& path);

}  // namespace window_scanner
