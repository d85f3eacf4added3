#pragma once

// The desktop side's own state (tray, shortcut, notification worker, reminder window, applied
// theme) and the class that implements the core's Desktop over the shell's abstract interface.
// PlatformDesktop is also the desktop side's application handle: every handler and every
// thread of this layer holds a reference to the one instance, which lives as long as the
// process.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.hpp"
#include "records/result.hpp"
#include "shell/api/shell.hpp"
#include "state/app.hpp"
#include "state/app_state.hpp"
#include "state/desktop.hpp"

namespace vantoli {

// The program's only command-line argument, compared byte for byte.
inline constexpr std::string_view kAutostartArg = "--autostart";

// Whether any element of the argument list (the program path included) is exactly
// kAutostartArg. Arguments are raw bytes, so text that is not UTF-8 never matches.
bool has_autostart_arg(std::span<const std::string> arguments);

// Starts `body` on a detached thread with that name; false when the thread cannot start.
using ThreadStarter = std::function<bool(const char* name, std::function<void()> body)>;
bool start_detached_thread(const char* name, std::function<void()> body);

// The sending end of the notification worker's channel; defined with the worker.
class BannerSender;

// What start_banner_service hands to the runtime.
struct BannerService {
  // Absent when the worker thread could not start.
  std::shared_ptr<BannerSender> banner_sender;
  // notification-icon.png from the resource folder, when that file exists.
  std::optional<std::string> toast_icon_path;
  // A development build never shows system notifications.
  bool dev_build = false;
};

// One instance, registered as the shell's managed state by install_platform and shared by
// reference with every thread. Lock order everywhere: the store lock, then window_lock, then
// theme_lock; theme_lock is never held while window_lock is being taken.
struct PlatformRuntime {
  PlatformRuntime(BannerService banners, std::string data_dir_text)
      : banner_sender(std::move(banners.banner_sender)),
        toast_icon_path(std::move(banners.toast_icon_path)), dev_build(banners.dev_build),
        data_dir_text(std::move(data_dir_text)) {}
  PlatformRuntime(const PlatformRuntime&) = delete;
  PlatformRuntime& operator=(const PlatformRuntime&) = delete;

  // Fixed at construction.
  const std::shared_ptr<BannerSender> banner_sender;
  const std::optional<std::string> toast_icon_path;
  const bool dev_build;
  const std::string data_dir_text;

  // Only grows: a reminder window built under an older value is closed instead of shown.
  std::atomic<std::uint64_t> reminder_window_generation{0};

  // The theme preference last applied to the windows; empty until the first sync.
  std::mutex theme_lock;
  std::string applied_theme; // guarded by theme_lock

  // Serialises the reminder window's show/close decisions with the generation counter.
  std::mutex window_lock;

  std::atomic<bool> tray_available{false};
  // A reminder put the tray in its alert look and nothing has brought it back to idle since:
  // a tray built later (its host came after us) starts in that look.
  std::atomic<bool> tray_alert{false};
  std::atomic<bool> shortcut_available{false};
  std::atomic<bool> notification_failed{false};
  std::atomic<bool> reminder_window_opening{false};
  std::atomic<bool> reminder_window_allowed{false};
};

// How the process was started and the services the desktop side uses; tests inject theirs.
struct PlatformEnvironment {
  std::vector<std::string> arguments;
  std::function<Millis()> now = system_now_ms;
  ThreadStarter start_thread = start_detached_thread;
};

class PlatformDesktop final : public Desktop {
public:
  PlatformDesktop(shell::Shell& shell, std::shared_ptr<AppState> state,
                  PlatformEnvironment environment);
  PlatformDesktop(const PlatformDesktop&) = delete;
  PlatformDesktop& operator=(const PlatformDesktop&) = delete;

  shell::Shell& shell() { return shell_; }
  AppState& state() { return *state_; }
  // The core's handle: this desktop, the shell as event emitter, the clock.
  AppHandle& app() { return app_; }
  Millis now() const { return app_.now(); }
  bool autostart_launch() const { return autostart_launch_; }
  const std::vector<std::string>& arguments() const { return environment_.arguments; }
  // Starts a detached named thread; false when it cannot start.
  bool start_thread(const char* name, std::function<void()> body) {
    return environment_.start_thread(name, std::move(body));
  }

  // The runtime registered by install_platform. Looking it up before that is a programming
  // error that stops the process.
  PlatformRuntime& runtime();
  bool has_runtime() const { return runtime_.load() != nullptr; }
  // Registers the runtime as managed state and publishes it here; once only.
  Status register_runtime(std::shared_ptr<PlatformRuntime> runtime);

  // Desktop. Each is defined beside the operation it forwards to: preferences_sync.cpp
  // (sync_preferences), reminder_window.cpp (close_reminder_window), main_window.cpp
  // (open_main, exit_app), and the notification, delivery and status files
  // (clear_reminder_banner, deliver_reminder, clear_toasts, apply_autostart,
  // read_platform_status, notification_request_reply).
  void clear_reminder_banner() override;
  void close_reminder_window() override;
  void sync_preferences(const Preferences& preferences) override;
  Status deliver_reminder(const Notice& notice, const Preferences& preferences) override;
  Status open_main() override;
  void clear_toasts() override;
  void exit_app(int code) override;
  Result<PlatformStatus> apply_autostart(bool enabled) override;
  PlatformStatus read_platform_status() override;
  Result<std::string> notification_request_reply() override;

private:
  shell::Shell& shell_;
  std::shared_ptr<AppState> state_;
  PlatformEnvironment environment_;
  bool autostart_launch_;
  AppHandle app_;
  std::atomic<PlatformRuntime*> runtime_{nullptr};
};

// Operations of the notification side that the start-up path calls; defined with the worker.

// Resolves the notification icon, decides dev_build and starts the thread "vantoli-banners".
BannerService start_banner_service(PlatformDesktop& app);
// Shows the idle notification at a launch at login when nothing is in progress; never fails.
void startup_nudge(PlatformDesktop& app, const Snapshot& snapshot);

} // namespace vantoli
