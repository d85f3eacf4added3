#include "platform/main_window.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/reminder_window.hpp"
#include "platform/tray.hpp"
#include "state/events.hpp"

namespace vantoli {

Status install_platform(PlatformDesktop& app, const std::filesystem::path& data_dir) {
  auto banners = start_banner_service(app);
  auto runtime = std::make_shared<PlatformRuntime>(std::move(banners), data_dir.string());
  PlatformRuntime& state = *runtime;
  if (auto registered = app.register_runtime(std::move(runtime)); !registered) {
    return registered;
  }

  // Without a tray host or with a broken icon there is simply no tray. At a launch at login the
  // panel may come after us: the tray then waits a while for its host, and the main window
  // stays hidden meanwhile; decided once, it is shown if no tray came.
  struct TrayDecision {
    bool decided = false;
    bool window_waits = false;
  };
  auto decision = std::make_shared<TrayDecision>();
  build_tray(app, app.autostart_launch() ? kTrayHostWait : std::chrono::milliseconds(0),
             [&app, &state, decision](Status built) {
               state.tray_available.store(built.has_value());
               decision->decided = true;
               if (decision->window_waits && !built) {
                 if (auto main = app.shell().window(kMainLabel)) {
                   (void)main->show();
                 }
               }
             });

  auto* desktop = app.shell().desktop();
  if (desktop != nullptr) {
    desktop->shortcut().bind_shortcut(
        std::string(kQuickAddAccelerator),
        [&app](const std::string& accelerator, shell::ShortcutState pressed) {
          on_quick_add_shortcut(app, accelerator, pressed);
        },
        [&state](Status bound) { state.shortcut_available.store(bound.has_value()); });
  }

  if (desktop == nullptr) {
    return std::unexpected(std::string("the desktop facilities are missing"));
  }
  // Only notifications shown through the facility without a handler of their own reach this.
  desktop->notifications().add_activation_listener([&app] { show_main(app, false); });

  if (auto main = app.shell().window(kMainLabel)) {
    main->on_window_event(
        [&app](shell::WindowEvent& event) { handle_main_window_event(app, event); });
    if (app.autostart_launch() && (!decision->decided || state.tray_available.load())) {
      if (auto hidden = main->hide(); !hidden) {
        return hidden;
      }
      decision->window_waits = !decision->decided;
    }
  }
  return {};
}

void show_main(PlatformDesktop& app, bool quick_add) {
  refresh_tray_idle(app);
  auto main = app.shell().window(kMainLabel);
  if (!main) {
    return;
  }
  (void)main->show();
  (void)main->unminimize();
  (void)main->set_focus();
  if (quick_add) {
    (void)emit_event(app.shell(), kQuickAddEvent, std::string(kNullPayload));
  }
}

void on_second_instance(PlatformDesktop& app, const std::vector<std::string>&, const std::string&) {
  show_main(app, false);
}

void handle_main_window_event(PlatformDesktop& app, shell::WindowEvent& event) {
  if (event.kind() != shell::WindowEvent::Kind::CloseRequested) {
    return;
  }
  event.prevent_close();
  if (app.runtime().tray_available.load()) {
    if (auto main = app.shell().window(kMainLabel)) {
      (void)main->hide();
    }
    return;
  }
  show_main(app, false);
  (void)emit_event(app.shell(), kTrayUnavailableEvent, std::string(kNullPayload));
}

Status PlatformDesktop::open_main() {
  vantoli::close_reminder_window(*this);
  show_main(*this, false);
  // The close asked above may still be on its way to the main thread.
  if (auto reminder = shell_.window(kReminderLabel)) {
    if (!reminder->close()) {
      return std::unexpected(std::string(kReminderWindowStaysText));
    }
  }
  return {};
}

void PlatformDesktop::exit_app(int code) {
  if (!shell_.exit(code)) {
    // The event loop is gone: nothing is left to end but the process.
    std::fflush(nullptr);
    std::_Exit(code);
  }
}

} // namespace vantoli
