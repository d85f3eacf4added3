#pragma once

// The tray the desktop session takes: a StatusNotifierItem where a watcher with a host runs
// (Wayland or X11), else the XEmbed icon on X11, else none. At a launch that may come before
// the panel, build_when_host waits a bounded time for a host while the event loop runs.

#include <chrono>
#include <functional>
#include <memory>

#include "shell/api/desktop_facilities.hpp"
#include "shell/desktop/gtk_tray.hpp"
#include "shell/desktop/status_notifier.hpp"
#include "shell/desktop/status_notifier_rules.hpp"

namespace vantoli::shell::desktop {

// How often the hosts are looked at while waiting for one.
inline constexpr std::chrono::milliseconds host_poll_interval{250};

class SessionTray final : public TrayFacility {
public:
  // `hosts` tells which hosts run now (tests give their own).
  SessionTray(MainThread& main, std::function<TrayHosts()> hosts);
  ~SessionTray() override;

  SessionTray(const SessionTray&) = delete;
  SessionTray& operator=(const SessionTray&) = delete;

  std::expected<void, std::string> build(TraySpec spec) override;
  void build_when_host(TraySpec spec, std::chrono::milliseconds wait,
                       std::function<void(std::expected<void, std::string>)> done) override;
  bool exists(std::string_view id) const override;
  std::expected<void, std::string> set_icon(std::string_view id, Icon icon) override;
  std::expected<void, std::string> set_tooltip(std::string_view id, std::string tooltip) override;
  std::expected<Icon, std::string> decode_png(std::span<const std::uint8_t> png) override;

  struct Wait;

private:
  std::expected<void, std::string> build_as(TrayChoice choice, TraySpec spec);

  MainThread& main_;
  std::function<TrayHosts()> hosts_;
  GtkTray xembed_;
  StatusNotifierTray status_notifier_;
  std::unique_ptr<Wait> wait_;
};

// The hosts of this session: the StatusNotifierWatcher on the session bus, the notification
// area's selection on an X11 display.
TrayHosts session_tray_hosts();

} // namespace vantoli::shell::desktop
