#include "shell/desktop/desktop.hpp"

#include <glib.h>

#include "shell/desktop/main_thread.hpp"
#include "shell/desktop/notifications.hpp"
#include "shell/desktop/shortcut.hpp"
#include "shell/desktop/tray.hpp"

namespace vantoli::shell::desktop {

namespace {

class GtkDesktopFacilities final : public DesktopFacilities {
public:
  explicit GtkDesktopFacilities(DesktopConfig config)
      : notifications_(config.app_name), autostart_(std::move(config.autostart)) {}

  TrayFacility& tray() override { return tray_; }
  ShortcutFacility& shortcut() override { return shortcut_; }
  NotificationFacility& notifications() override { return notifications_; }
  AutostartFacility& autostart() override { return autostart_; }

private:
  GtkTray tray_;
  KeybinderShortcut shortcut_;
  LibnotifyNotifications notifications_;
  XdgAutostart autostart_;
};

} // namespace

std::unique_ptr<DesktopFacilities> make_desktop_facilities(DesktopConfig config) {
  set_main_thread();
  if (config.autostart.config_dir.empty()) {
    config.autostart.config_dir = g_get_user_config_dir();
  }
  if (config.autostart.program.empty()) {
    // Left empty when unknown: enabling then fails and says so.
    config.autostart.program = current_program_path().value_or("");
  }
  return std::make_unique<GtkDesktopFacilities>(std::move(config));
}

} // namespace vantoli::shell::desktop
