#pragma once
// The identifiers of the main dialog's controls (template 102). Each control
// carries its identifier in decimal as its objectName ("1000"). The controls
// a scan touches are named by the scan's port (kScanButtonId, kStopButtonId,
// kStatusTextId, kHostCounterId, kStartEditId, kEndEditId); the rest here.
#include <algorithm>
#include <array>

#include "host_discovery/scan_dialog_port.h"

namespace scanner_dialog {

using host_discovery::kEndEditId;
using host_discovery::kHostCounterId;
using host_discovery::kScanButtonId;
using host_discovery::kScanControls;
using host_discovery::kStartEditId;
using host_discovery::kStatusTextId;
using host_discovery::kStopButtonId;

inline constexpr int kPreviousBlockButtonId = 1038;  // "<<-"
inline constexpr int kNextBlockButtonId = 1039;      // "+>>"
inline constexpr int kSwitchInterfaceButtonId = 1058;
inline constexpr int kSpeedEditId = 1027;
inline constexpr int kSaveButtonId = 1017;
inline constexpr int kClearButtonId = 1016;
inline constexpr int kAboutButtonId = 1012;  // never visible
inline constexpr int kExitButtonId = 1010;
inline constexpr int kSpeedSpinId = 1028;
inline constexpr int kResultListId = 1015;
inline constexpr int kRangeGroupId = 1059;
inline constexpr int kSpeedLabelId = 1029;
inline constexpr int kProgressBarId = 1030;
inline constexpr int kClassBRadioId = 1077;
inline constexpr int kClassCRadioId = 1078;
inline constexpr int kStaticArpButtonId = 1079;
inline constexpr int kFilterEditId = 1080;
inline constexpr int kCaseCheckId = 1082;
inline constexpr int kGroupLinkButtonId = 1085;
inline constexpr int kPhoneLookupButtonId = 1086;
inline constexpr int kUnnamedControlId = -1;  // group frames and a label nothing refers to

// The scan's control group, by name, in its order.
static_assert(std::ranges::equal(kScanControls,
                                 std::array{kScanButtonId, kClassBRadioId, kClassCRadioId, kFilterEditId,
                                            kCaseCheckId, kStaticArpButtonId, kPreviousBlockButtonId,
                                            kNextBlockButtonId, kSwitchInterfaceButtonId, kSaveButtonId,
                                            kSpeedEditId, kSpeedSpinId, kClearButtonId, kStartEditId,
                                            kEndEditId}));

}  // namespace scanner_dialog
