/*
 * Builds the tray and its three-item menu, draws the fallback icon, restores the idle look, and
 * routes menu, click and shortcut events to the main window or to quitting. The waiting build_tray
 * decodes each menu icon, fills the spec and hands it to the tray facility, which calls back once
 * a host exists. The other overload runs it with no wait and captures the outcome. The runtime's
 * tray_alert flag links this file to reminder delivery: a tray built after a reminder shows the
 * alert look, and refresh_tray_idle clears the flag.
 */
#include "platform/tray.hpp"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/main_window.hpp"
#include "platform/reminder_alert.hpp"

namespace vantoli {
namespace {

#include "platform/tray.inc"

constexpr std::uint8_t kAmber[4] = {240, 206, 140, 255};
constexpr std::uint8_t kGreen[4] = {33, 106, 56, 255};

} // namespace

shell::Icon generate_tray_icon(bool alert) {
  constexpr std::uint32_t size = 32;
  // Zeroed, so every pixel that no shape covers stays fully transparent.
  shell::Icon icon{std::vector<std::uint8_t>(size * size * 4, 0), size, size};
  for (int y = 0; y < static_cast<int>(size); ++y) {
    for (int x = 0; x < static_cast<int>(size); ++x) {
      // Squared distance from the centre (16,16): the ring takes 90 to 180 and the dot less than
      // 15, e.g. (26,16) gives 100 and is ring.
      const int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
      const std::uint8_t* colour = nullptr;
      // The badge, centred at (25,7) with squared radius under 24, is tested first so it paints
      // over the ring where they overlap.
      if (alert && (x - 25) * (x - 25) + (y - 7) * (y - 7) < 24) {
        colour = kAmber;
      } else if ((d >= 90 && d <= 180) || d < 15) {
        colour = kGreen;
      }
      if (colour != nullptr) {
        // Row-major RGBA offset: (26,16) gives (16 * 32 + 26) * 4 = 2152.
        auto* pixel = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
        std::copy(colour, colour + 4, pixel);
      }
    }
  }
  return icon;
}

shell::Icon idle_tray_icon(PlatformDesktop& app) {
  if (auto icon = app.shell().default_window_icon()) {
    return *icon;
  }
  return generate_tray_icon(false);
}

Status build_tray(PlatformDesktop& app) {
  // This error is returned only if `done` has not run by the time the call returns.
  Status outcome = std::unexpected(std::string("the tray was not decided"));
  build_tray(app, std::chrono::milliseconds(0), [&outcome](Status built) { outcome = built; });
  return outcome;
}

void build_tray(PlatformDesktop& app, std::chrono::milliseconds wait,
                std::function<void(Status)> done) {
  auto* desktop = app.shell().desktop();
  if (desktop == nullptr) {
    done(std::unexpected(std::string("no tray facility")));
    return;
  }
  auto& tray = desktop->tray();
  struct Item {
    std::string_view id;
    std::string_view text;
    std::span<const std::uint8_t> png;
  };
  const Item items[] = {{kMenuShowId, kMenuShowText, kShowIconPng},
                        {kMenuAddId, kMenuAddText, kAddIconPng},
                        {kMenuQuitId, kMenuQuitText, kQuitIconPng}};

  shell::TraySpec spec;
  for (const auto& item : items) {
    auto icon = tray.decode_png(item.png);
    // The first icon that fails to decode ends the build with its error before the tray facility
    // is called.
    if (!icon) {
      done(std::unexpected(icon.error()));
      return;
    }
    spec.menu.push_back({std::string(item.id), std::string(item.text), true, std::move(*icon)});
  }
  spec.id = kTrayId;
  spec.icon = idle_tray_icon(app);
  spec.tooltip = kTrayTooltip;
  spec.menu_on_left_click = false;
  spec.on_menu_item = [&app](const std::string& id) { handle_tray_menu(app, id); };
  spec.on_event = [&app](const shell::TrayEvent& event) { handle_tray_click(app, event); };
  tray.build_when_host(std::move(spec), wait, [&app, done = std::move(done)](Status built) {
    // A reminder delivered while the tray waited for its host shows on it.
    if (built && app.has_runtime() && app.runtime().tray_alert.load()) {
      show_tray_alert(app);
    }
    done(built);
  });
}

void refresh_tray_idle(PlatformDesktop& app) {
  if (app.has_runtime()) {
    // Cleared even without a tray, so a tray built later starts in the idle look.
    app.runtime().tray_alert.store(false);
  }
  auto* desktop = app.shell().desktop();
  if (desktop == nullptr || !desktop->tray().exists(kTrayId)) {
    return;
  }
  (void)desktop->tray().set_icon(kTrayId, idle_tray_icon(app));
  (void)desktop->tray().set_tooltip(kTrayId, std::string(kTrayTooltip));
}

void handle_tray_menu(PlatformDesktop& app, std::string_view item_id) {
  if (item_id == kMenuAddId) {
    show_main(app, true);
  } else if (item_id == kMenuShowId) {
    show_main(app, false);
  } else if (item_id == kMenuQuitId) {
    // Toasts are cleared before the exit, so the quit path removes them.
    app.clear_toasts();
    app.exit_app(0);
  }
}

void handle_tray_click(PlatformDesktop& app, const shell::TrayEvent& event) {
  // Only a left-button release opens the main window; presses and other buttons are ignored.
  if (event.kind == shell::TrayEventKind::Click && event.button == shell::MouseButton::Left &&
      event.state == shell::ButtonState::Up) {
    show_main(app, false);
  }
}

void on_quick_add_shortcut(PlatformDesktop& app, const std::string&, shell::ShortcutState state) {
  // Only the press opens the window, so releasing the keys does not open it a second time.
  if (state == shell::ShortcutState::Pressed) {
    show_main(app, true);
  }
}

} // namespace vantoli
