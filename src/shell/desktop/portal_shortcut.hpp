#pragma once

// The global shortcut where the session has no X11 display: the desktop portal's
// org.freedesktop.portal.GlobalShortcuts. The portal may ask the user first, so the outcome
// comes later; the combination is only a preference the desktop may change.

#include <memory>
#include <string>
#include <string_view>

#include "shell/api/desktop_facilities.hpp"
#include "shell/core/main_thread.hpp"

namespace vantoli::shell::desktop {

// "CommandOrControl+Shift+Space" -> "CTRL+SHIFT+space", the trigger syntax of the portal (the
// freedesktop shortcuts format: modifiers CTRL, ALT, SHIFT, LOGO, then an xkb key name).
std::expected<std::string, std::string> portal_trigger(std::string_view accelerator);

class PortalShortcut final : public ShortcutFacility {
public:
  // Tasks for the main thread go through `main`, which outlives this.
  explicit PortalShortcut(MainThread& main);
  ~PortalShortcut() override;

  PortalShortcut(const PortalShortcut&) = delete;
  PortalShortcut& operator=(const PortalShortcut&) = delete;

  // The portal answers later: this always fails; use bind_shortcut.
  std::expected<void, std::string>
  register_shortcut(const std::string& accelerator,
                    std::function<void(const std::string&, ShortcutState)> handler) override;
  void bind_shortcut(const std::string& accelerator,
                     std::function<void(const std::string&, ShortcutState)> handler,
                     std::function<void(std::expected<void, std::string>)> done) override;

  struct Session;

private:
  MainThread& main_;
  std::unique_ptr<Session> session_;
};

} // namespace vantoli::shell::desktop
