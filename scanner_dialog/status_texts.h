#pragma once
// Texts of our own in the dialog's status line (1022), each short enough to
// show whole in its 137 dialog units (the dialog's tests measure them).
namespace scanner_dialog {

// Said once at start when nothing holds the network privileges: ARP goes
// through the kernel, and neither the flush around a scan nor the static
// ARP list can change the ARP cache.
inline constexpr const char* kUnprivilegedNotice = "普通权限：ARP较慢，不能修改ARP缓存";

}  // namespace scanner_dialog
