#pragma once

// The GTK implementation of every desktop facility. Made once, on the main thread (the one
// that runs the GTK loop), after GTK is initialised.

#include <memory>
#include <string>
#include <vector>

#include "shell/api/desktop_facilities.hpp"
#include "shell/desktop/xdg_autostart.hpp"

namespace vantoli::shell::desktop {

struct DesktopConfig {
  // Shown by the notification server as the sender.
  std::string app_name;
  // Where the notifications left on screen are recorded for the next run; left empty:
  // "notifications" in the runtime folder's folder of the application.
  std::string notification_record;
  // The start-at-login entry; config_dir and program are filled in from the environment and
  // the running program when left empty.
  AutostartConfig autostart;
};

std::unique_ptr<DesktopFacilities> make_desktop_facilities(DesktopConfig config);

} // namespace vantoli::shell::desktop
