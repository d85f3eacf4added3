#pragma once

// Which shell commands page script may call. The application's own commands are not
// subject to it; a name starting with "plugin:" is a shell command.

#include <string>
#include <string_view>

#include "shell/api/app_context.hpp"

namespace vantoli::shell {

inline constexpr std::string_view kListenCommand = "plugin:event|listen";
inline constexpr std::string_view kUnlistenCommand = "plugin:event|unlisten";
// Has the screen reader say a text through the window's own accessible objects.
inline constexpr std::string_view kAnnounceCommand = "plugin:screen-reader|announce";
// Has the screen reader take the window up again as the active one, after a dialog of the page
// it stood in has gone.
inline constexpr std::string_view kReaderFocusCommand = "plugin:screen-reader|refocus";
// A text for the page's next call: said in the main window if that call succeeds once the
// calling window is closing (the reminder window, closed by the answer it sends).
inline constexpr std::string_view kSayAfterCallCommand = "plugin:screen-reader|say_after_call";

bool is_shell_command(std::string_view name);

// True when the capability lets the window with this label call the shell command. Calls
// from anything but the application's own pages never reach this check.
bool permitted(const Capability& capability, std::string_view command, std::string_view window);

std::string not_allowed_message(std::string_view command);
std::string not_found_message(std::string_view command);

} // namespace vantoli::shell
