#include "shell/desktop/desktop.hpp"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <glib.h>
// Xlib's macro would rename the shell's Status type.
#undef Status

#include "shell/desktop/libnotify_notifications.hpp"
#include "shell/desktop/portal_shortcut.hpp"
#include "shell/desktop/session_tray.hpp"
#include "shell/desktop/shortcut.hpp"

namespace vantoli::shell::desktop {

namespace {

class GtkDesktopFacilities final : public DesktopFacilities {
public:
  explicit GtkDesktopFacilities(DesktopConfig config)
      : tray_(main_, &session_tray_hosts), shortcut_(main_), portal_shortcut_(main_),
        notifications_(config.app_name, config.notification_record),
        autostart_(std::move(config.autostart)) {}

  TrayFacility& tray() override { return tray_; }
  // X11 key grabs where there is an X11 display; else the desktop portal.
  ShortcutFacility& shortcut() override {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || GDK_IS_X11_DISPLAY(display)) {
      return shortcut_;
    }
    return portal_shortcut_;
  }
  NotificationFacility& notifications() override { return notifications_; }
  AutostartFacility& autostart() override { return autostart_; }

private:
  // First made and last gone: the facilities' tasks for the main thread go through it.
  MainThread main_;
  SessionTray tray_;
  KeybinderShortcut shortcut_;
  PortalShortcut portal_shortcut_;
  LibnotifyNotifications notifications_;
  XdgAutostart autostart_;
};

} // namespace

std::unique_ptr<DesktopFacilities> make_desktop_facilities(DesktopConfig config) {
  if (config.autostart.config_dir.empty()) {
    config.autostart.config_dir = g_get_user_config_dir();
  }
  if (config.notification_record.empty() && !config.autostart.app_id.empty()) {
    gchar* path = g_build_filename(g_get_user_runtime_dir(), config.autostart.app_id.c_str(),
                                   "notifications", nullptr);
    config.notification_record = path;
    g_free(path);
  }
  if (config.autostart.program.empty()) {
    // Left empty when unknown: enabling then fails and says so.
    config.autostart.program = current_program_path().value_or("");
  }
  return std::make_unique<GtkDesktopFacilities>(std::move(config));
}

} // namespace vantoli::shell::desktop
