#pragma once
// The status line's word, in both programs, when the network helper beside
// the program was not started because someone other than root or the user
// could have planted or changed it (its file or its folder). Each program's
// status line shows it whole (its tests measure it).
namespace ui_common {

inline constexpr const char* kHelperUnsafeText = "网络助手的文件或目录不安全，未启用";

}  // namespace ui_common
