#pragma once

// Keeps the native windows' theme and the reminder window's permission in step with the
// preferences.

#include <optional>
#include <string_view>

#include "platform/runtime.hpp"
#include "records/records.hpp"
#include "shell/api/shell.hpp"

namespace vantoli {

// Whether the reminder window may appear with these preferences.
bool reminder_window_permitted(const Preferences& preferences);

// The native theme for a theme preference: calm windows are dark, "system" (or anything
// unknown) follows the system.
std::optional<shell::Theme> window_theme_for(std::string_view theme);

// Applies the permission and, when the theme preference changed since the last call, the
// theme of the main and reminder windows; closes a reminder window no longer permitted.
// Called with the store lock held.
void sync_preferences(PlatformDesktop& app, const Preferences& preferences);

} // namespace vantoli
