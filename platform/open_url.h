#pragma once
#include <string>

namespace platform {

// Opens a web address or mail link with the desktop's default handler
// (xdg-open), started without a shell. Returns 0 when the handler started,
// else an errno value.
int OpenWithDesktop(const std::string& target);

}  // namespace platform
