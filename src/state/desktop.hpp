#pragma once

// What the command layer and the reminder engine ask of the desktop side (tray, windows,
// notifications, start at login). The platform layer implements it; tests use a recording
// fake. Every operation may be called from any thread; the ones called under the store lock
// take only the platform's own locks inside.

#include <string>
#include <string_view>

#include "records/records.hpp"
#include "records/result.hpp"

namespace vantoli {

// The rejection of open_main when the reminder window could not be asked to close.
inline constexpr std::string_view kReminderWindowStaysText =
    "La fenêtre de rappel peut être fermée avec son bouton Fermer.";

class Desktop {
public:
  virtual ~Desktop() = default;

  // Refreshes after a change, called with the store lock held. They report nothing back:
  // each one deals with its own failures.

  // Withdraws the reminder notifications the application shows.
  virtual void clear_reminder_banner() = 0;
  // Makes a reminder window still being built stale and closes an open one.
  virtual void close_reminder_window() = 0;
  // Applies the preferences to the desktop: reminder-window permission and window theme.
  virtual void sync_preferences(const Preferences& preferences) = 0;

  // Hands one reminder over (tray alert, the reminder event, a notification or the reminder
  // window); called by the reminder service thread with the store lock held.
  virtual Status deliver_reminder(const Notice& notice, const Preferences& preferences) = 0;

  // The reminder window's way back: closes the reminder window, shows the main window without
  // quick add, and asks a reminder window that still exists to close once more; fails with
  // kReminderWindowStaysText when that request cannot be delivered.
  virtual Status open_main() = 0;
  // Withdraws every notification of the application.
  virtual void clear_toasts() = 0;
  // Asks the shell to end its event loop with the code; when that request cannot be
  // delivered, the shell cleans up and the process ends at once with the code.
  virtual void exit_app(int code) = 0;
  // Switches start at login and reads the state back.
  virtual Result<PlatformStatus> apply_autostart(bool enabled) = 0;
  virtual PlatformStatus read_platform_status() = 0;
  // The answer to the interface's notification request, or the development-build message.
  virtual Result<std::string> notification_request_reply() = 0;
};

} // namespace vantoli
