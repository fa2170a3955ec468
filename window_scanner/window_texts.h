#pragma once
// Fixed texts and numbers of the window program.
#include <array>

#include "ui_common/column_titles.h"

namespace window_scanner {

inline constexpr const char* kWindowCaption = "Lantrovav0.05 220723";
inline constexpr const char* kApplicationName = "Lantrovav0.05";
inline constexpr const char* kApplicationVersion = "1.0.0.5";
inline constexpr const char* kOrganization = "Brenwick";

inline constexpr const char* kScanStartText =
    "开始扫描局域网内IP、MAC地址、设备名称、厂家名称等信息...";
inline constexpr const char* kSaveFailedText = "保存失败：";
// The status line at start when nothing holds the network privileges
// (worded as the other program words it).
inline constexpr const char* kUnprivilegedText = "普通权限：ARP较慢";
inline constexpr const char* kUnprivilegedNoPingText = "普通权限：ARP较慢，系统不允许Ping";
// The scan's end text when no ICMP socket could be opened, in place of the
// start text; %1: how many addresses could not be pinged. With the elapsed
// time it must fit the status line's 464 pixels.
inline constexpr const char* kNoEchoSocketText = "无法ping（需root或lantrova组权限）：%1个地址未探测。";

// The about panel's text, each line ended by CR LF.
inline constexpr const char* kAboutText =
    "致敬前辈工具【Lantrovav4.3】\r\n"
    "\r\n"
    "    本工具主要用于扫描局域网中设备的信息，\r\n"
    "包含IP、MAC、主机名、厂家名称等信息，方便\r\n"
    "分析局域网中设备信息\r\n"
    "\r\n"
    "    2022.07.23增加海康厂商MAC[80-7C-62]\r\n"
    "              扫描IP地址输入方式更便捷\r\n"
    "\r\n"
    "    2022.06.19增加保存扫描信息至TXT文本\r\n";

struct GridColumn {
  const char* title;
  int width;  // pixels
};
// The grid adds the reply time to the titles both programs share.
inline constexpr std::array<GridColumn, 6> kGridColumns{{{ui_common::kResultColumnTitles[0], 32},
                                                         {ui_common::kResultColumnTitles[1], 110},
                                                         {ui_common::kResultColumnTitles[2], 140},
                                                         {ui_common::kResultColumnTitles[3], 100},
                                                         {ui_common::kResultColumnTitles[4], 180},
                                                         {"延时ms", 46}}};
enum GridColumnIndex { kTypeColumn = 0, kIpColumn, kMacColumn, kHostNameColumn, kMakerColumn, kReplyTimeColumn };

// The progress bar's range before a scan sets it to the scan's size.
inline constexpr int kProgressDefaultMax = 254;

// Probe timing: echo time-out, pause after a failed echo, echo attempts,
// spacing of the probe starts, echo payload size (spaces).
inline constexpr int kEchoTimeoutMs = 1500;
inline constexpr int kEchoRetryPauseMs = 1000;
inline constexpr int kEchoAttempts = 2;
inline constexpr int kProbeStartSpacingMs = 15;
inline constexpr int kEchoPayloadSpaces = 32;

// The scan's waits, given to the window so that tests can shorten the ones
// that only cost time; the program runs with kRealPacing.
struct ScanPacing {
  int probeStartSpacingMs;  // between probe starts, on the UI thread, handling events
  int echoRetryPauseMs;     // after an unanswered echo, on the probe thread
  int echoTimeoutMs;        // given to every echo
};
inline constexpr ScanPacing kRealPacing{kProbeStartSpacingMs, kEchoRetryPauseMs, kEchoTimeoutMs};

}  // namespace window_scanner
