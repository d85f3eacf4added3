#pragma once

// The tray item's menu on the session bus (com.canonical.dbusmenu): the host asks it for the
// layout and the items' properties and sends it the clicks. Main thread.

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/desktop/status_notifier_rules.hpp"

namespace vantoli::shell::desktop {

inline constexpr const char* menu_path = "/MenuBar";

struct DbusMenu {
  // The caller's item ids, in the order of `entries`.
  std::vector<std::string> ids;
  std::vector<MenuEntry> entries;
  std::uint32_t revision = 1;
  std::function<void(const std::string&)> on_item;

  // A host's event on the item with dbusmenu id `menu_id`; only "clicked" is acted on.
  void event(std::int32_t menu_id, const char* event_id);
};

// Publishes `menu` (which must outlive the registration) at menu_path; the registration id,
// or 0 with `error` set.
guint register_dbus_menu(GDBusConnection* bus, DbusMenu* menu, GError** error);

} // namespace vantoli::shell::desktop
