/*
 * Builds the settings' view of the desktop features from the desktop facilities and the runtime's
 * flags, and answers the interface's request for notifications.
 */
#include "platform/platform_status.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/notifications.hpp"

namespace vantoli {

PlatformStatus read_platform_status(PlatformDesktop& app) {
  PlatformStatus status;
  if (auto* desktop = app.shell().desktop()) {
    // An autostart state that cannot be read counts as disabled. Without a desktop facility, the
    // field keeps the value PlatformStatus starts with.
    status.autostart_enabled = desktop->autostart().is_enabled().value_or(false);
  }
  PlatformRuntime& runtime = app.runtime();
  status.tray_available = runtime.tray_available.load();
  status.shortcut_available = runtime.shortcut_available.load();
  status.notifications = notification_status_text(runtime, runtime.notification_failed.load());
  status.do_not_disturb = std::string(kDoNotDisturbText);
  status.fullscreen = std::string(kFullscreenText);
  status.data_dir = runtime.data_dir_text;
  return status;
}

PlatformStatus PlatformDesktop::read_platform_status() {
  return vantoli::read_platform_status(*this);
}

std::string notification_status_text(const PlatformRuntime& runtime, bool last_failed) {
  // The development-build check wins over the failure flag, so a development build always gets its
  // own text here.
  if (runtime.dev_build) {
    return std::string(kDevBuildText);
  }
  if (last_failed) {
    return std::string(kNotificationsFailingText);
  }
  return std::string(kNotificationsExplainedText);
}

Result<std::string> notification_request_reply(PlatformDesktop& app) {
  if (app.shell().desktop() == nullptr) {
    // The program is always built with its notification facility.
    std::fputs("vantoli: the notification facility is missing\n", stderr);
    // A missing facility ends the process instead of returning a failure.
    std::abort();
  }
  if (app.runtime().dev_build) {
    return fail(std::string(kDevBuildText));
  }
  return std::string(kNotificationRequestText);
}

Result<std::string> PlatformDesktop::notification_request_reply() {
  return vantoli::notification_request_reply(*this);
}

} // namespace vantoli
