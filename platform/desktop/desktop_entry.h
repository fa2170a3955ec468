#pragma once
// Reading a desktop entry's Exec key and making a command of it, as the
// freedesktop.org Desktop Entry Specification lays them out. Pure.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The value of key Exec in group [Desktop Entry] of a desktop file's text,
// with the string escapes (\s \n \t \r \\) resolved; nullopt when missing.
std::optional<std::string> DesktopEntryExec(std::string_view fileText);

// One argument of an Exec value; quoted when the whole of it was one
// double-quoted string. Field codes (%u, %%, ...) are left as written.
struct ExecWord {
  std::string text;
  bool quoted = false;
};

// Splits an Exec value into its arguments by its quoting rules (words
// separated by spaces; inside double quotes a backslash escapes " ` $ \).
// nullopt when a quote is left open.
std::optional<std::vector<ExecWord>> SplitExec(std::string_view exec);

// The command that opens `target` with a handler's Exec words. The first
// placeholder (%u %U %f %F, or %1 as older handlers write it) that stands
// quoted as a whole argument, else the first anywhere, cuts the command:
// it and everything after it go, and the target follows as an argument of
// its own (never quoted or split). Without a placeholder the target is
// appended. %% becomes %, other field codes (and a placeholder before the
// cut) go. nullopt when no program is
// left or when the command line (the arguments joined by spaces, and a
// terminating zero) would need more than lineBufferBytes.
std::optional<std::vector<std::string>> BuildHandlerCommand(const std::vector<ExecWord>& words,
                                                            const std::string& target, size_t lineBufferBytes);

}  // namespace platform
