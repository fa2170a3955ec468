#pragma once

#include <cstddef>

namespace window_scanner {

// The built-in vendor table of Lantrova005: one line per IEEE MA-L
// assignment in the registry's order, "AA-BB-CC|name" ended by CR LF.
// VendorTableTextSize counts the bytes of the text; the array carries one
// more, a terminating zero that is not part of the text.
extern const char VendorTableText[];
extern const std::size_t VendorTableTextSize;

}  // namespace window_scanner
