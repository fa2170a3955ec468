/*
 * Checks the banner file on the maker's site for a newer version. CheckBanner fetches the file and
 * ReadBannerText joins its lines and sorts it by marker. An announced note goes into updateNote,
 * which BannerThread reads for its question only after a check returned 1. The loop's waits,
 * check, question and link opening all come in through BannerCollaborators.
 */
#include "scanner_dialog/banner_check.h"

#include <cstdio>

#include "platform/desktop/http_get.h"
#include "scanner_dialog/app_settings.h"

namespace scanner_dialog {

// Written only when a check returns 1; any other result leaves the previous note in place.
std::string updateNote;

namespace {

// A note lies after the first kNoteStart that follows kMarkerPrefix and before the next kNoteEnd:
// kMarkerPrefix, then "start", "fixes", "end" yields the note "fixes".
constexpr std::string_view kMarkerPrefix = "lorvexscannerV2";
constexpr std::string_view kNoteStart = "start";
constexpr std::string_view kNoteEnd = "end";
// This build's marker and the one older build's that the program knows.
constexpr std::string_view kCurrentMarker = "lorvexscannerV20170901start";
constexpr std::string_view kOldMarker = "lorvexscannerV20170609start";

constexpr const char* kUserAgent =
    "IE 7 ? Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; .NET CLR 1.1.4322; .NET CLR 2.0.50727; .NET CLR "
    "3.0.04506.30)";

constexpr uint32_t kFirstCheckDelayMs = 3000;
// Counted from the end of a check and any open question, not from the check's start.
constexpr uint32_t kCheckPeriodMs = 1800000;  // 30 minutes

bool IsTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Each line followed by CR LF; a line's own CR before its LF is not part of it.
std::string JoinLines(std::string_view body) {
  std::string text;
  text.reserve(body.size() + body.size() / 16);
  while (!body.empty()) {
    size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    // The CR is dropped only before an LF; a last line without LF keeps it until the trailing
    // trim.
    if (!line.empty() && line.back() == '\r' && end != std::string_view::npos) line.remove_suffix(1);
    text.append(line).append("\r\n");
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
  }
  while (!text.empty() && IsTrailingSpace(text.back())) text.pop_back();
  return text;
}

void Trace(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

BannerReading ReadBannerText(std::string_view body) {
  BannerReading reading;
  reading.text = JoinLines(body);
  const std::string_view text = reading.text;
  // A known marker decides first: either one gives 0 and no note, whatever else the text holds.
  reading.oldMarker = text.find(kOldMarker) != std::string_view::npos;
  reading.currentMarker = text.find(kCurrentMarker) != std::string_view::npos;
  if (reading.oldMarker || reading.currentMarker) {
    reading.result = 0;
    return reading;
  }
  reading.result = 2;
  const size_t prefix = text.find(kMarkerPrefix);
  if (prefix == std::string_view::npos) return reading;
  // Searched from the prefix on, so a "start" before it is ignored; each missing piece leaves the
  // result at 2.
  const size_t start = text.find(kNoteStart, prefix);
  if (start == std::string_view::npos) return reading;
  const size_t noteBegin = start + kNoteStart.size();
  // "end" right after "start" gives an empty note, still with result 1; the note keeps the CR LF
  // breaks of the joined text.
  const size_t end = text.find(kNoteEnd, noteBegin);
  if (end == std::string_view::npos) return reading;
  reading.note = std::string(text.substr(noteBegin, end - noteBegin));
  reading.result = 1;
  return reading;
}

int CheckBanner(const char* url) {
  try {
    if (url == nullptr) return -1;
    // A first request without an agent text only sees that the site
    // answers; the second, with the agent text, reads the file.
    if (platform::HttpReach(url, platform::kSmallFileLimits) != 0) return -1;
    platform::HttpResponse response;
    if (platform::HttpGet(url, kUserAgent, platform::kSmallFileLimits, &response) != 0) return -1;
    if (response.status != 200) return -1;

    BannerReading reading = ReadBannerText(response.body);
    Trace(reading.text + "\n");
    if (reading.oldMarker) Trace("find old string\n");
    if (reading.currentMarker) Trace("find upGradeString\n");
    if (reading.result == 1) updateNote = std::move(reading.note);
    return reading.result;
  } catch (...) {
    return -1;
  }
}

std::string UpdateQuestionText(const std::string& note) {
  return "软件有新版本了！\r\n新版本更新内容：\r\n" + note +
         "\r\n是否下载最新版本，“是”会跳转到下载页面，“否”后续会有提示更新";
}

void BannerThread(const BannerCollaborators& with) {
  if (!with.wait(kFirstCheckDelayMs)) return;
  for (;;) {
    // Nothing a check or the box does may end the thread.
    try {
      const int r = with.check(app_settings::bannerFileAddress);
      if (r == 1) {
        // askYesNo holds this thread until the box closes; only Yes opens the site.
        if (with.askYesNo(UpdateQuestionText(updateNote))) with.open(app_settings::makerSiteAddress);
      } else if (r == 0) {
        Trace("get privateUpGradeBannerUrl ok!\n");
      } else {
        Trace("open privateUpGradeBannerUrl error, ret = " + std::to_string(r) + "!\n");
      }
    } catch (...) {
    }
    if (!with.wait(kCheckPeriodMs)) return;
  }
}

}  // namespace scanner_dialog
