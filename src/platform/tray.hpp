#pragma once

// The tray icon with its three-item menu, its idle look, the fallback icon, and the handlers
// of the menu, the tray click and the quick-add shortcut.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime.hpp"
#include "shell/api/desktop_facilities.hpp"

namespace vantoli {

inline constexpr std::string_view kTrayId = "vantoli-tray";
inline constexpr std::string_view kTrayTooltip = "Vantoli";
inline constexpr std::string_view kMenuShowId = "vantoli-show";
inline constexpr std::string_view kMenuAddId = "vantoli-add";
inline constexpr std::string_view kMenuQuitId = "vantoli-quit";
inline constexpr std::string_view kMenuShowText = "Afficher Vantoli";
inline constexpr std::string_view kMenuAddText = "Créer une tâche";
inline constexpr std::string_view kMenuQuitText = "Quitter Vantoli";
inline constexpr std::string_view kQuickAddAccelerator = "CommandOrControl+Shift+Space";
// At a launch at login the panel may start after us: how long the tray waits for its host.
inline constexpr std::chrono::milliseconds kTrayHostWait{15000};

// The 32 x 32 fallback icon: a green ring around a green dot, with an amber dot at the top
// right when `alert`.
shell::Icon generate_tray_icon(bool alert);

// The idle icon: the application's default window icon, or the fallback without alert.
shell::Icon idle_tray_icon(PlatformDesktop& app);

// Builds the tray with its menu; fails without leaving a tray when any part fails.
Status build_tray(PlatformDesktop& app);
// The same, waiting up to `wait` for a tray host; `done` gets the outcome once, on the main
// thread (at once when nothing needs waiting for).
void build_tray(PlatformDesktop& app, std::chrono::milliseconds wait,
                std::function<void(Status)> done);

// Idle icon and tooltip "Vantoli"; does nothing without a tray, ignores failures.
void refresh_tray_idle(PlatformDesktop& app);

void handle_tray_menu(PlatformDesktop& app, std::string_view item_id);
void handle_tray_click(PlatformDesktop& app, const shell::TrayEvent& event);
void on_quick_add_shortcut(PlatformDesktop& app, const std::string& accelerator,
                           shell::ShortcutState state);

} // namespace vantoli
