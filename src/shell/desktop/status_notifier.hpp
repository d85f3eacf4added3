#pragma once

// The tray as a StatusNotifierItem: the item (org.kde.StatusNotifierItem) and its menu
// (com.canonical.dbusmenu) on the session bus, registered with the StatusNotifierWatcher and
// registered again whenever a watcher comes back (a panel that restarts). The host draws the
// icon from IconPixmap and the menu from the dbusmenu layout; Activate is the click.

#include <memory>
#include <mutex>
#include <string>

#include "shell/api/desktop_facilities.hpp"
#include "shell/core/main_thread.hpp"

namespace vantoli::shell::desktop {

// Whether a StatusNotifierWatcher runs on the session bus and a host has registered with it.
// Main thread; waits a short bounded time for the watcher's answer.
bool status_notifier_host_present();

class StatusNotifierTray final : public TrayFacility {
public:
  // Tasks for the main thread go through `main`, which outlives this.
  explicit StatusNotifierTray(MainThread& main);
  ~StatusNotifierTray() override;

  StatusNotifierTray(const StatusNotifierTray&) = delete;
  StatusNotifierTray& operator=(const StatusNotifierTray&) = delete;

  // One item per process: a second build fails.
  std::expected<void, std::string> build(TraySpec spec) override;
  bool exists(std::string_view id) const override;
  std::expected<void, std::string> set_icon(std::string_view id, Icon icon) override;
  std::expected<void, std::string> set_tooltip(std::string_view id, std::string tooltip) override;
  std::expected<Icon, std::string> decode_png(std::span<const std::uint8_t> png) override;

  struct Item;

private:
  MainThread& main_;
  std::shared_ptr<Item> current() const;

  mutable std::mutex mutex_;
  // Set once by build on the main thread; read from any thread.
  std::shared_ptr<Item> item_;
};

} // namespace vantoli::shell::desktop
