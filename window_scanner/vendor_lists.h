#pragma once
// The window program's maker table: two parallel lists built at start-up
// from the built-in "prefix|name" text, and the first-match search the
// probes run on them.
#include <QString>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace window_scanner {

struct VendorLists {
  std::vector<std::string> prefixes;  // "00-22-72", in table order
  std::vector<std::string> names;     // same index, spaces trimmed
};

// The name of the file the table takes its round trip through.
inline constexpr const char* kVendorFileName = "MAC厂家数据.txt";

// Takes one table line (without its line end): at least two "|"-separated
// parts give one entry of each list, both trimmed; further parts are
// ignored; a line with fewer parts is skipped.
void AddVendorLine(std::string_view line, VendorLists& lists);

// Every line of a text whose lines end in CR LF (or LF).
VendorLists ParseVendorText(std::string_view text);

// Writes the text to kVendorFileName in programDirectory, reads it back line
// by line and deletes it. The file is always created new: a regular file of
// our own left by an earlier run is replaced; any other entry of that name
// (a link, a FIFO, a directory, another user's file) is left alone. When the
// file cannot be made, written or read back whole (a program directory that
// is not writable is usual on Linux), the built-in text is read directly,
// so the lists come out the same either way.
VendorLists LoadVendorTable(const QString& programDirectory, std::string_view tableText);

// Index of the first prefix equal to the first 8 characters of macText;
// -1 when none matches (an empty MAC matches none).
std::ptrdiff_t FindVendor(const VendorLists& lists, std::string_view macText);

// Maker names that mark a PC maker, tested as case-sensitive substrings in
// this order; such hosts get a host-name lookup.
inline constexpr std::array<std::string_view, 9> kPcMakerMarkers{
    "Intel Corporate", "ASUS",     "GIGA-BYTE", "MSI Technology", "Colorful",
    "Computer",        "BIOSTAR", "Lenovo",    "COMPUTER"};
bool HasPcMakerMarker(std::string_view makerName);

}  // namespace window_scanner
