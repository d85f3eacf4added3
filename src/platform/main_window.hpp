#pragma once

// Wiring the desktop into the application at start, and everything that brings the main
// window forward or keeps it alive on close.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.hpp"
#include "shell/api/shell.hpp"

namespace vantoli {

inline constexpr std::string_view kMainLabel = "main";

// Creates and registers the runtime, the tray, the quick-add shortcut and the close handling
// of the main window; hides the main window at a launch at login when the tray exists.
// Fails only when that hide request fails, or when the desktop facilities are missing.
Status install_platform(PlatformDesktop& app, const std::filesystem::path& data_dir);

// Refreshes the tray to idle, then shows, unminimises and focuses the main window; with
// quick add, asks the interface for the new-task dialog. Any thread; failures are ignored.
void show_main(PlatformDesktop& app, bool quick_add);

// A later launch of the program: its arguments and folder are ignored.
void on_second_instance(PlatformDesktop& app, const std::vector<std::string>& arguments,
                        const std::string& working_directory);

// Registered on the main window: a close request hides it while the tray exists, and
// otherwise brings it forward and tells the interface that there is no tray.
void handle_main_window_event(PlatformDesktop& app, shell::WindowEvent& event);

} // namespace vantoli
