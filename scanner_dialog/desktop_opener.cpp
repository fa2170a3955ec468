#include "scanner_dialog/desktop_opener.h"

#include <cerrno>

#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/html_handler.h"

namespace scanner_dialog {

namespace {

// xdg-open ends within milliseconds when it cannot open a link; one that
// runs on has handed the link over (some desktops keep it running as long
// as the browser). The wait bounds the time the click's window is held.
constexpr std::chrono::milliseconds kOpenerVerdictWait{2000};

// The fallback's command line: what the handler's command and the target
// may need together, its terminating zero included.
constexpr size_t kCommandLineBuffer = 1380;

// Codes of the failures, as the texts of OpenErrorText name them.
constexpr int kOutOfResources = 0;
constexpr int kFileNotFound = 2;
constexpr int kAccessDenied = 5;
constexpr int kOutOfMemory = 8;
constexpr int kBadProgram = 11;
constexpr int kAssociationIncomplete = 27;
constexpr int kNoAssociation = 31;

}  // namespace

DesktopOpener& Desktop() {
  static DesktopOpener desktop{platform::Launch, platform::DefaultHtmlHandlerExec};
  return desktop;
}

void OpenWithoutResult(const std::string& target) {
  Desktop().launch({"xdg-open", target}, std::chrono::milliseconds(0));
}

int StartResultCode(int spawnError) {
  switch (spawnError) {
    case 0: return kLinkOpened;
    case ENOENT: return kFileNotFound;
    case EACCES:
    case EPERM: return kAccessDenied;
    case ENOMEM: return kOutOfMemory;
    case EAGAIN: return kOutOfResources;
    case ENOEXEC: return kBadProgram;
    default: return kNoAssociation;
  }
}

int OpenerResultCode(const platform::LaunchResult& result) {
  if (result.spawnError != 0) return StartResultCode(result.spawnError);
  if (!result.ended) return kLinkOpened;  // still handing the link over
  if (!result.exitedNormally) return kNoAssociation;
  // xdg-open's exit statuses: 1 bad command line, 2 no such file, 3 a tool
  // it needs is missing, 4 the action failed (no handler for the link).
  switch (result.exitStatus) {
    case 0: return kLinkOpened;
    case 1:
    case 3: return kAssociationIncomplete;
    case 2: return kFileNotFound;
    default: return kNoAssociation;
  }
}

int OpenLinkTarget(const std::string& target) {
  const int code = OpenerResultCode(Desktop().launch({"xdg-open", target}, kOpenerVerdictWait));
  if (code > 32) return code;
  // The fallback: the desktop's handler for web pages, run directly.
  const std::optional<std::string> exec = Desktop().htmlHandlerExec();
  if (!exec) return code;
  const std::optional<std::vector<platform::ExecWord>> words = platform::SplitExec(*exec);
  if (!words) return code;
  const std::optional<std::vector<std::string>> command =
      platform::BuildHandlerCommand(*words, target, kCommandLineBuffer);
  if (!command) return code;
  return StartResultCode(Desktop().launch(*command, std::chrono::milliseconds(0)).spawnError);
}

std::string OpenErrorText(int code) {
  switch (code) {
    case 0: return "The operating system is out\nof memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied\naccess to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 11: return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26: return "A sharing violation occurred. ";
    case 27: return "The filename association is\nincomplete or invalid.";
    case 28: return "The DDE transaction could not\nbe completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30: return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case 31: return "There is no application associated\nwith the given filename extension.";
    case 32: return "The specified dynamic-link library was not found.";
    default: return "Unknown Error (" + std::to_string(code) + ") occurred.";
  }
}

}  // namespace scanner_dialog
