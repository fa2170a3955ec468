#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/open_url.h"

namespace scanner_dialog {

// How the dialogs hand links to the desktop: the platform's launcher and
// its text/html handler. Tests replace both to record what would open.
struct DesktopOpener {
  std::function<platform::LaunchResult(const std::vector<std::string>& argv, std::chrono::milliseconds wait)> launch;
  std::function<std::optional<std::string>()> htmlHandlerExec;
};

DesktopOpener& Desktop();

// Hands a web address or mail link to xdg-open and does not wait.
void OpenWithoutResult(const std::string& target);

// The link open of the hyperlink control, with its result codes: greater
// than 32 when a program opened the target, else the code of the failure
// (the codes that ShowOpenError's texts are written for).
inline constexpr int kLinkOpened = 33;  // the smallest code that counts as success
int OpenLinkTarget(const std::string& target);

// The failure text of a code, after "Unable to open hyperlink:\n\n".
std::string OpenErrorText(int code);

// A code of the launch of xdg-open (which reports by exit status) and of
// a started handler (which only has to start).
int OpenerResultCode(const platform::LaunchResult& result);
int StartResultCode(int spawnError);

}  // namespace scanner_dialog
