#pragma once

// The tray icon and its menu: a GtkStatusIcon in the XEmbed notification area. It reports
// presses, releases and double clicks; the notification area tells nothing of the pointer's
// enter, move and leave.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "shell/api/desktop_facilities.hpp"
#include "shell/core/main_thread.hpp"

namespace vantoli::shell::desktop {

// Checks that the pixels match the size; refuses empty and oversized icons.
std::expected<void, std::string> check_icon(const Icon& icon);

// Decodes PNG bytes with GdkPixbuf into RGBA pixels.
std::expected<Icon, std::string> decode_png_icon(std::span<const std::uint8_t> png);

class GtkTray final : public TrayFacility {
public:
  // Tasks for the main thread go through `main`, which outlives this.
  explicit GtkTray(MainThread& main);
  ~GtkTray() override;

  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;

  std::expected<void, std::string> build(TraySpec spec) override;
  bool exists(std::string_view id) const override;
  std::expected<void, std::string> set_icon(std::string_view id, Icon icon) override;
  std::expected<void, std::string> set_tooltip(std::string_view id, std::string tooltip) override;
  std::expected<Icon, std::string> decode_png(std::span<const std::uint8_t> png) override;

  struct Entry;

private:
  // Runs `change` on the main thread on the entry's icon, unless the tray or the entry is gone.
  void post_to_entry(std::string_view id, std::function<void(Entry&)> change);

  MainThread& main_;
  // Main-thread tasks posted from other threads find the tray gone through this.
  std::shared_ptr<GtkTray*> self_;
  mutable std::mutex ids_mutex_;
  std::set<std::string, std::less<>> ids_;
  // Main thread only.
  std::map<std::string, std::unique_ptr<Entry>, std::less<>> entries_;
};

// Whether a tray host owns the notification-area selection of the default screen.
bool tray_host_present();

} // namespace vantoli::shell::desktop
