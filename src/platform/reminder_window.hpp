#pragma once

// The optional reminder window: built on demand on a short-lived thread, shown only while
// nothing made it stale, closed whenever what it shows may be outdated.

#include <cstdint>
#include <string_view>

#include "platform/runtime.hpp"
#include "shell/api/shell.hpp"

namespace vantoli {

inline constexpr std::string_view kReminderLabel = "reminder";
inline constexpr std::string_view kReminderPage = "index.html?reminder=1";
inline constexpr std::string_view kReminderTitle = "Vantoli — un rappel";
inline constexpr std::string_view kReminderWindowUnavailableText =
    "La fenêtre est indisponible. Le rappel reste dans Vantoli.";
inline constexpr std::string_view kReminderStaysText = "Le rappel reste disponible dans Vantoli.";

// The window as built, with the theme of the preference last applied.
shell::WindowConfig reminder_window_config(PlatformDesktop& app);

// Shows the existing window, or starts the thread "vantoli-reminder-window" that builds it.
// Fails only when an existing window cannot be shown or the thread cannot start.
Status show_reminder_window(PlatformDesktop& app);

// Makes a build under way stale and closes an existing window.
void close_reminder_window(PlatformDesktop& app);

// The builder thread's body, for the generation read when it was started.
void reminder_window_thread(PlatformDesktop& app, std::uint64_t generation);

} // namespace vantoli
