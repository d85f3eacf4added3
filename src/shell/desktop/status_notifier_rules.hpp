#pragma once

// The rules of the StatusNotifierItem tray that need no bus: the icon's wire pixels, the
// dbusmenu layout of the menu, and which tray to build once a host is known. GLib only (for
// the layout's GVariant), no display.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>

#include "shell/api/desktop_facilities.hpp"

namespace vantoli::shell::desktop {

// IconPixmap's pixels: ARGB32 in network byte order, so A, R, G, B bytes per pixel, rows from
// top to bottom.
std::vector<std::uint8_t> argb32_network_order(const Icon& icon);

// One item of the dbusmenu: the menu's item i has the dbusmenu id i + 1 (0 is the root).
struct MenuEntry {
  std::string label;
  bool enabled = true;
  // The icon as PNG bytes, as dbusmenu carries it; empty for none.
  std::vector<std::uint8_t> png;
};

inline constexpr std::int32_t menu_root_id = 0;

// The index in the menu of a dbusmenu id, or nullopt for the root and unknown ids.
std::optional<std::size_t> menu_index(std::int32_t id, std::size_t count);

// The properties of one node ("a{sv}"): the root's or an item's. With `names` non-empty, only
// those named.
GVariant* menu_node_properties(const std::vector<MenuEntry>& items, std::int32_t id,
                               const std::vector<std::string>& names);

// GetLayout's answer "(u(ia{sv}av))" below `parent` (0 or an item) to `depth` levels (-1: all),
// or null for an unknown parent.
GVariant* menu_layout(const std::vector<MenuEntry>& items, std::uint32_t revision,
                      std::int32_t parent, std::int32_t depth,
                      const std::vector<std::string>& names);

// The hosts a desktop has: a StatusNotifierWatcher with a registered host, an XEmbed
// notification area (X11 only).
struct TrayHosts {
  bool status_notifier = false;
  bool xembed = false;
};

enum class TrayChoice { StatusNotifier, XEmbed, NoTray };

// A StatusNotifierItem wherever a host takes one, else the XEmbed icon, else none.
TrayChoice choose_tray(TrayHosts hosts);

// Waiting a bounded time for a tray host: the choice is made once, at the first host seen, or
// as NoTray when the limit has passed without one.
class TrayHostWait {
public:
  explicit TrayHostWait(std::chrono::milliseconds limit) : limit_(limit) {}

  // The hosts seen `elapsed` after the start. The choice the first time one is made, nullopt
  // while still waiting and at every call after the choice.
  std::optional<TrayChoice> observe(TrayHosts hosts, std::chrono::milliseconds elapsed);
  bool decided() const { return decided_; }

private:
  std::chrono::milliseconds limit_;
  bool decided_ = false;
};

} // namespace vantoli::shell::desktop
