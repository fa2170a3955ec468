#pragma once
// The titles of the result columns, in order, as both programs show them
// in their lists and write them into their reports (UTF-8).
#include <array>

namespace ui_common {

inline constexpr std::array<const char*, 5> kResultColumnTitles{"类型", "IP地址", "MAC地址", "主机名", "设备商"};

}  // namespace ui_common
