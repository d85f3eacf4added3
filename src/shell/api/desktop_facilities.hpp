#pragma once

// The desktop facilities the platform layer uses beside windows and web views: the tray with
// its menu, the global shortcut, desktop notifications with answer buttons and start at login.
// No desktop library here: the platform layer is tested against fakes of these classes.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantoli::shell {

// Pixels in R, G, B, A order, rows from top to bottom; rgba.size() == width * height * 4.
struct Icon {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// ---------------------------------------------------------------------------------------------
// Tray

enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };

struct TrayEvent {
  TrayEventKind kind = TrayEventKind::Click;
  MouseButton button = MouseButton::Left;
  // For Click only: Down at the press, Up at the release.
  ButtonState state = ButtonState::Up;
};

struct TrayMenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
  std::optional<Icon> icon;
};

struct TraySpec {
  std::string id;
  Icon icon;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  // When false the menu opens on a right click only.
  bool menu_on_left_click = false;
  // Both run on the main thread.
  std::function<void(const std::string& item_id)> on_menu_item;
  std::function<void(const TrayEvent&)> on_event;
};

class TrayFacility {
public:
  virtual ~TrayFacility() = default;

  // Main thread. Fails when no tray host runs on the desktop or the icon cannot be made; a
  // failed build leaves no tray behind.
  virtual std::expected<void, std::string> build(TraySpec spec) = 0;

  // Main thread. Like build, but when no tray host runs yet (a panel that starts with us at
  // login) it waits for one up to `wait`, with the event loop running, and builds then. `done`
  // runs once on the main thread with the outcome; at once when there is nothing to wait for.
  virtual void build_when_host(TraySpec spec, std::chrono::milliseconds wait,
                               std::function<void(std::expected<void, std::string>)> done) {
    (void)wait;
    done(build(std::move(spec)));
  }

  // Any thread.
  virtual bool exists(std::string_view id) const = 0;
  // Any thread: the change is carried out on the main thread; fails at once when no tray has
  // that id or the icon is malformed.
  virtual std::expected<void, std::string> set_icon(std::string_view id, Icon icon) = 0;
  virtual std::expected<void, std::string> set_tooltip(std::string_view id,
                                                       std::string tooltip) = 0;

  // Decodes PNG bytes into RGBA pixels (any thread).
  virtual std::expected<Icon, std::string> decode_png(std::span<const std::uint8_t> png) = 0;
};

// ---------------------------------------------------------------------------------------------
// Global shortcut

enum class ShortcutState { Pressed, Released };

class ShortcutFacility {
public:
  virtual ~ShortcutFacility() = default;

  // Main thread. `accelerator` is written like "CommandOrControl+Shift+Space". Fails when the
  // text is not understood or another program holds the combination. The handler runs on the
  // main thread once with Pressed when the combination goes down (key repeat while it is held
  // does not call it again) and once with Released when it comes up.
  virtual std::expected<void, std::string>
  register_shortcut(const std::string& accelerator,
                    std::function<void(const std::string& accelerator, ShortcutState)> handler) = 0;

  // Main thread. Like register_shortcut where the desktop answers later (a portal that may ask
  // the user): `done` runs once on the main thread with the outcome, which is a success only
  // once the combination is bound.
  virtual void
  bind_shortcut(const std::string& accelerator,
                std::function<void(const std::string& accelerator, ShortcutState)> handler,
                std::function<void(std::expected<void, std::string>)> done) {
    done(register_shortcut(accelerator, std::move(handler)));
  }
};

// ---------------------------------------------------------------------------------------------
// Notifications

// Why a notification went away, as the notification server tells it.
enum class CloseReason {
  Expired = 1,
  DismissedByUser = 2,
  ClosedByProgram = 3,
  Undefined = 4,
};

struct NotificationButton {
  // Handed back to on_activated when the button is clicked.
  std::string action;
  std::string label;
};

struct NotificationRequest {
  // Plain texts (never markup); the body may hold several lines.
  std::string title;
  std::string body;
  std::optional<std::string> icon_path;
  std::vector<NotificationButton> buttons;
  // Stays on screen until the user acts on it.
  bool keep = false;
  // The clicked button's action, or nullopt when the body was clicked. Without a handler a
  // click goes to the facility's listeners.
  std::function<void(std::optional<std::string> action)> on_activated;
  std::function<void(CloseReason)> on_closed;
};

class NotificationFacility {
public:
  virtual ~NotificationFacility() = default;

  // Any thread. Waits a short bounded time for the notification server. The handlers run on
  // the facility's own callback thread, possibly while another call is in progress.
  virtual std::expected<void, std::string> show(NotificationRequest request) = 0;

  // Any thread: closes every notification this process still shows; their handlers are not
  // called any more, so no answer from an older notification arrives after this. Failures are
  // ignored; waits a short bounded time.
  virtual void close_all() = 0;

  // Called when a notification shown without an on_activated handler is clicked.
  virtual void add_activation_listener(std::function<void()> listener) = 0;
};

// ---------------------------------------------------------------------------------------------
// Start at login

class AutostartFacility {
public:
  virtual ~AutostartFacility() = default;

  // Any thread. The entry starts this program with the arguments it was configured with.
  virtual std::expected<void, std::string> enable() = 0;
  virtual std::expected<void, std::string> disable() = 0;
  virtual std::expected<bool, std::string> is_enabled() = 0;
};

// ---------------------------------------------------------------------------------------------

class DesktopFacilities {
public:
  virtual ~DesktopFacilities() = default;
  virtual TrayFacility& tray() = 0;
  virtual ShortcutFacility& shortcut() = 0;
  virtual NotificationFacility& notifications() = 0;
  virtual AutostartFacility& autostart() = 0;
};

} // namespace vantoli::shell
