#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace scanner_dialog {

// The new-version check: a background thread fetches the banner file of the
// maker's site 3 s after start and then every 30 minutes, and announces a
// version whose marker is neither this build's nor the one older build's.

// The change note of the last announcement. Only the banner thread touches it.
extern std::string updateNote;

// What a banner file says.
struct BannerReading {
  std::string text;  // the lines joined with CR LF, trailing white space removed
  bool oldMarker = false;
  bool currentMarker = false;
  int result = 2;    // 1 announced (note holds the change note), 0 known, 2 no complete marker
  std::string note;
};

// Reads a banner file's body (lines end in LF or CR LF).
BannerReading ReadBannerText(std::string_view body);

// One check of the banner file at url: 1 a new version is announced and
// updateNote holds its note, 0 a known marker, 2 no complete marker, -1 the
// fetch failed (no answer within the limits, a status other than 200, a
// body over the size cap). Writes its traces to standard output. Never throws.
int CheckBanner(const char* url);

// The text of the announcement's Yes/No box.
std::string UpdateQuestionText(const std::string& note);

// What the banner thread works with.
struct BannerCollaborators {
  std::function<int(const char* url)> check;
  // Shows the Yes/No box on the UI thread and waits for it: true for Yes.
  std::function<bool(const std::string& text)> askYesNo;
  // Hands an address to the desktop; the result is not used.
  std::function<void(const std::string& target)> open;
  // Waits ms; false ends the thread (its owner stops it that way,
  // banner_worker.h).
  std::function<bool(uint32_t ms)> wait;
};

// The thread's body: checks bannerFileAddress, offers makerSiteAddress on an
// announcement, forever (until a wait says stop).
void BannerThread(const BannerCollaborators& with);

}  // namespace scanner_dialog
