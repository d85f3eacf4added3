/*
 * Turns start at login on or off through the desktop's autostart facility, then reads the entry
 * back and answers the new platform status only when it matches the request.
 */
#include "platform/autostart.hpp"

#include <string>

#include "platform/platform_status.hpp"

namespace vantoli {

Result<PlatformStatus> apply_autostart(PlatformDesktop& app, bool enabled) {
  auto* desktop = app.shell().desktop();
  if (desktop == nullptr) {
    return fail(std::string(kAutostartRefusedText));
  }
  shell::AutostartFacility& entry = desktop->autostart();
  auto changed = enabled ? entry.enable() : entry.disable();
  if (!changed) {
    return fail(std::string(kAutostartRefusedText));
  }
  auto now_enabled = entry.is_enabled();
  if (!now_enabled) {
    return fail(std::string(kAutostartUnreadableText));
  }
  // The change was reported done, yet the entry still reads the old way.
  if (*now_enabled != enabled) {
    return fail(std::string(kAutostartNotConfirmedText));
  }
  return read_platform_status(app);
}

Result<PlatformStatus> PlatformDesktop::apply_autostart(bool enabled) {
  return vantoli::apply_autostart(*this, enabled);
}

} // namespace vantoli
