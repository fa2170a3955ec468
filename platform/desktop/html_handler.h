#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The Exec value of the desktop's default handler for text/html: the
// desktop file that `xdg-mime query default text/html` names, looked up
// in $XDG_DATA_HOME/applications and then each of $XDG_DATA_DIRS. nullopt
// when the query fails, names no usable file, or the file has no Exec.
std::optional<std::string> DefaultHtmlHandlerExec();

// The data directories in the order they are searched.
std::vector<std::string> XdgDataDirectories();

}  // namespace platform
