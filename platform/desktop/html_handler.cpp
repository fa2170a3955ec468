#include "platform/desktop/html_handler.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/open_url.h"

namespace platform {

namespace {

// xdg-mime answers with one desktop file name; a desktop file is a few
// kilobytes. Anything far larger is not what we look for.
constexpr size_t kQueryOutputLimit = 4096;
constexpr size_t kDesktopFileLimit = 256 * 1024;
constexpr std::chrono::seconds kQueryTimeout{5};

// A desktop file ID names a file inside an applications directory; one
// that could reach outside it is refused.
bool IsPlainDesktopId(std::string_view id) {
  constexpr std::string_view kSuffix = ".desktop";
  if (id.size() <= kSuffix.size() || id.substr(id.size() - kSuffix.size()) != kSuffix) return false;
  if (id.front() == '.') return false;
  for (const char c : id) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, size_t(in.gcount()));
    if (text.size() > kDesktopFileLimit) return std::nullopt;
  }
  return text;
}

void AppendPathList(const char* list, std::vector<std::string>* dirs) {
  std::string_view rest(list);
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    // Relative entries are invalid and ignored.
    if (!dir.empty() && dir.front() == '/') dirs->emplace_back(dir);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
}

}  // namespace

std::vector<std::string> XdgDataDirectories() {
  std::vector<std::string> dirs;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    dirs.emplace_back(dataHome);
  } else if (home != nullptr && home[0] == '/') {
    dirs.push_back(std::string(home) + "/.local/share");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  AppendPathList(dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share", &dirs);
  return dirs;
}

std::optional<std::string> DefaultHtmlHandlerExec() {
  std::string output;
  if (!CaptureOutput({"xdg-mime", "query", "default", "text/html"}, kQueryOutputLimit, kQueryTimeout, &output)) {
    return std::nullopt;
  }
  std::string_view id(output);
  id = id.substr(0, id.find('\n'));
  while (!id.empty() && (id.back() == ' ' || id.back() == '\r')) id.remove_suffix(1);
  while (!id.empty() && id.front() == ' ') id.remove_prefix(1);
  if (!IsPlainDesktopId(id)) return std::nullopt;
  // The first directory that holds the file decides, as the desktop's own
  // look-up does.
  for (const std::string& dir : XdgDataDirectories()) {
    const std::optional<std::string> text = ReadSmallFile(dir + "/applications/" + std::string(id));
    if (text) return DesktopEntryExec(*text);
  }
  return std::nullopt;
}

}  // namespace platform
