/*
 * FakeShell owns the single ShellLog and a FakeFacilities that hands that same log to the tray,
 * shortcut, notification and autostart fakes. Windows reach the log through their FakeShell
 * reference. Each fake logs a request before checking its failure flag, so refused requests also
 * appear. Tray builds and shortcut bindings can be held back and completed later by the test. The
 * test itself calls the stored window, tray and shortcut callbacks in place of main-thread
 * deliveries.
 */
#pragma once

// A recording fake of the shell's abstract interface: windows, events, exit, paths, tray,
// shortcut, notifications and start at login. Everything asked of it goes to one log, in
// order, so a test checks the order across all of them; each request can be made to fail.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/api/desktop_facilities.hpp"
#include "shell/api/shell.hpp"

namespace vantoli::testing {

// Guarded by a mutex because entries can arrive from threads the code under test starts; entries()
// returns a copy, so a test can inspect it while others keep adding.
class ShellLog {
public:
  void add(std::string entry) {
    std::lock_guard guard(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard guard(mutex_);
    return entries_;
  }
  // Matches whole entries only, so "main.show" does not count "main.showx" or a prefix.
  std::size_t count(std::string_view entry) const {
    std::lock_guard guard(mutex_);
    std::size_t n = 0;
    for (const auto& e : entries_) {
      n += e == entry ? 1 : 0;
    }
    return n;
  }
  bool contains(std::string_view entry) const { return count(entry) > 0; }
  void clear() {
    std::lock_guard guard(mutex_);
    entries_.clear();
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

inline std::string theme_text(std::optional<shell::Theme> theme) {
  if (!theme) {
    return "none";
  }
  return *theme == shell::Theme::Dark ? "dark" : "light";
}

// The error is the request name plus " refused": refused("tray") gives "tray refused".
inline std::unexpected<std::string> refused(std::string_view what) {
  return std::unexpected(std::string(what) + " refused");
}

class FakeShell;

// Log entries: "<label>.show", ".hide", ".close", ".unminimize", ".focus",
// ".theme <dark|light|none>", ".is_visible".
class FakeWindow final : public shell::Window {
public:
  // Holds a reference to the shell, which must outlive the window; the shell's log is reached
  // through it.
  FakeWindow(FakeShell& shell, std::string label, bool visible)
      : shell_(shell), label_(std::move(label)), visible_(visible) {}

  const std::string& label() const override { return label_; }
  shell::Status show() override;
  shell::Status hide() override;
  shell::Status close() override;
  shell::Status unminimize() override { return request("unminimize"); }
  shell::Status set_focus() override { return request("focus"); }
  // The theme is stored only when the request succeeded, so a refused set_theme leaves the
  // previous one.
  shell::Status set_theme(std::optional<shell::Theme> theme) override {
    auto done = request("theme " + theme_text(theme));
    if (done) {
      this->theme = theme;
    }
    return done;
  }
  std::expected<bool, std::string> is_visible() override;
  void on_window_event(shell::WindowEventHandler handler) override {
    std::lock_guard guard(mutex_);
    handler_ = std::move(handler);
  }

  // Delivers a window event as the shell's main thread would; returns whether the close was
  // prevented.
  bool send(shell::WindowEvent::Kind kind) {
    // The handler is copied under the lock and called after releasing it, so it can call back into
    // this window (visible(), on_window_event) without deadlocking on the non-recursive mutex.
    shell::WindowEventHandler handler;
    {
      std::lock_guard guard(mutex_);
      handler = handler_;
    }
    shell::WindowEvent event(kind);
    if (handler) {
      handler(event);
    }
    return event.close_prevented();
  }
  bool has_handler() const {
    std::lock_guard guard(mutex_);
    return static_cast<bool>(handler_);
  }
  bool visible() const {
    std::lock_guard guard(mutex_);
    return visible_;
  }

  // Requests whose name is in this set fail ("show", "hide", "close", "theme", "is_visible"...).
  std::set<std::string> failing;
  // Set from the build config by FakeShell::build_window, then by each successful set_theme.
  std::optional<shell::Theme> theme;
  // Whether a close request removes the window from the shell at once (false: it lingers,
  // as a close still pending on the main thread).
  bool close_removes = true;

private:
  shell::Status request(const std::string& what);
  // Matches the exact string passed to request, including any argument appended to the name.
  bool fails(const std::string& what) const { return failing.contains(what); }

  FakeShell& shell_;
  std::string label_;
  mutable std::mutex mutex_;
  bool visible_;
  shell::WindowEventHandler handler_;
};

// Log entries: "tray.build", "tray.icon <w>x<h> <first pixel rgba or empty>",
// "tray.tooltip <text>".
class FakeTray final : public shell::TrayFacility {
public:
  explicit FakeTray(ShellLog& log) : log_(log) {}

  // On success the spec is kept, and icon and tooltip are copied from it so later set_icon and
  // set_tooltip calls replace only these copies.
  std::expected<void, std::string> build(shell::TraySpec spec) override {
    log_.add("tray.build");
    if (fail_build) {
      return refused("tray");
    }
    std::lock_guard guard(mutex_);
    this->spec = std::move(spec);
    built_ = true;
    icon = this->spec->icon;
    tooltip = this->spec->tooltip;
    return {};
  }
  // With defer_build the outcome waits for finish_build, as a tray waiting for its host.
  void build_when_host(shell::TraySpec spec, std::chrono::milliseconds wait,
                       std::function<void(std::expected<void, std::string>)> done) override {
    // The wait is logged in milliseconds. Without defer_build, the build happens at once and done
    // runs before this returns.
    log_.add("tray.build_when_host " + std::to_string(wait.count()));
    if (defer_build) {
      deferred_spec = std::move(spec);
      deferred_done = std::move(done);
      return;
    }
    done(build(std::move(spec)));
  }
  void finish_build(bool host) {
    // Only valid after a deferred build_when_host. With host false, this build fails, and
    // fail_build stays set for later builds. The exchange clears deferred_done before it is
    // called.
    fail_build = !host;
    auto done = std::exchange(deferred_done, nullptr);
    done(build(std::move(*deferred_spec)));
  }
  bool exists(std::string_view id) const override {
    std::lock_guard guard(mutex_);
    // True only after a successful build whose spec has this id.
    return built_ && spec && spec->id == id;
  }
  std::expected<void, std::string> set_icon(std::string_view id, shell::Icon icon) override {
    log_.add("tray.icon " + std::to_string(icon.width) + "x" + std::to_string(icon.height));
    // A size is logged even for a refused update; refusal happens when no tray with this id was
    // built or when fail_updates is set.
    if (!exists(id) || fail_updates) {
      return refused("tray icon");
    }
    std::lock_guard guard(mutex_);
    this->icon = std::move(icon);
    return {};
  }
  std::expected<void, std::string> set_tooltip(std::string_view id, std::string text) override {
    log_.add("tray.tooltip " + text);
    if (!exists(id) || fail_updates) {
      return refused("tray tooltip");
    }
    std::lock_guard guard(mutex_);
    tooltip = std::move(text);
    return {};
  }
  std::expected<shell::Icon, std::string> decode_png(std::span<const std::uint8_t> png) override {
    // Input shorter than 8 bytes is refused. Any other input yields the same 32x32 icon, four
    // bytes of value 1 per pixel.
    if (fail_decode || png.size() < 8) {
      return refused("png");
    }
    // Good enough for the layer above: it only passes the pixels on.
    return shell::Icon{std::vector<std::uint8_t>(32 * 32 * 4, 1), 32, 32};
  }

  // Main-thread deliveries, as the shell makes them.
  void click_menu(const std::string& id) {
    // Does nothing until a build has stored a spec with a menu handler.
    if (spec && spec->on_menu_item) {
      spec->on_menu_item(id);
    }
  }
  void send(const shell::TrayEvent& event) {
    if (spec && spec->on_event) {
      spec->on_event(event);
    }
  }

  bool fail_build = false;
  bool defer_build = false;
  bool fail_updates = false;
  bool fail_decode = false;
  std::optional<shell::TraySpec> deferred_spec;
  std::function<void(std::expected<void, std::string>)> deferred_done;
  std::optional<shell::TraySpec> spec;
  shell::Icon icon;
  std::string tooltip;

private:
  ShellLog& log_;
  mutable std::mutex mutex_;
  bool built_ = false;
};

// Log entry: "shortcut.register <accelerator>".
class FakeShortcut final : public shell::ShortcutFacility {
public:
  explicit FakeShortcut(ShellLog& log) : log_(log) {}
  std::expected<void, std::string> register_shortcut(
      const std::string& accelerator,
      std::function<void(const std::string&, shell::ShortcutState)> handler) override {
    // The accelerator and handler are kept only on success, and press() then uses them.
    log_.add("shortcut.register " + accelerator);
    if (fail) {
      return refused("shortcut");
    }
    this->accelerator = accelerator;
    this->handler = std::move(handler);
    return {};
  }
  // With defer the outcome waits for finish, as a portal that asks the user.
  void bind_shortcut(const std::string& accelerator,
                     std::function<void(const std::string&, shell::ShortcutState)> handler,
                     std::function<void(std::expected<void, std::string>)> done) override {
    if (defer) {
      log_.add("shortcut.bind " + accelerator);
      // A deferred bind logs "shortcut.bind" now; finish later sets fail from its argument and
      // registers, which adds "shortcut.register" too. fail stays set for later registrations.
      deferred = [this, accelerator, handler = std::move(handler),
                  done = std::move(done)](bool bound) mutable {
        fail = !bound;
        done(register_shortcut(accelerator, std::move(handler)));
      };
      return;
    }
    done(register_shortcut(accelerator, std::move(handler)));
  }
  // Only valid while a deferred bind is pending, since calling an empty std::function throws
  // std::bad_function_call.
  void finish(bool bound) { std::exchange(deferred, nullptr)(bound); }
  void press(shell::ShortcutState state) {
    if (handler) {
      handler(accelerator, state);
    }
  }

  bool fail = false;
  bool defer = false;
  std::function<void(bool)> deferred;
  std::string accelerator;
  std::function<void(const std::string&, shell::ShortcutState)> handler;

private:
  ShellLog& log_;
};

// Log entries: "notify <title> | <body>", "notify.close_all", "notify.listener".
class FakeNotifications final : public shell::NotificationFacility {
public:
  explicit FakeNotifications(ShellLog& log) : log_(log) {}
  std::expected<void, std::string> show(shell::NotificationRequest request) override {
    log_.add("notify " + request.title + " | " + request.body);
    if (fail) {
      return refused("notification");
    }
    std::lock_guard guard(mutex_);
    // Only notifications that were not refused are recorded in shown.
    shown.push_back(std::move(request));
    return {};
  }
  // Only logs; nothing is removed from shown.
  void close_all() override { log_.add("notify.close_all"); }
  void add_activation_listener(std::function<void()> listener) override {
    log_.add("notify.listener");
    std::lock_guard guard(mutex_);
    listeners.push_back(std::move(listener));
  }

  bool fail = false;
  std::vector<shell::NotificationRequest> shown;
  std::vector<std::function<void()>> listeners;

private:
  ShellLog& log_;
  std::mutex mutex_;
};

// Log entries: "autostart.enable", "autostart.disable", "autostart.is_enabled".
class FakeAutostart final : public shell::AutostartFacility {
public:
  explicit FakeAutostart(ShellLog& log) : log_(log) {}
  std::expected<void, std::string> enable() override {
    log_.add("autostart.enable");
    if (fail_change) {
      return refused("autostart");
    }
    // With ignore_changes the request reports success, but enabled keeps its old value, so only a
    // later read can tell.
    if (!ignore_changes) {
      enabled = true;
    }
    return {};
  }
  std::expected<void, std::string> disable() override {
    log_.add("autostart.disable");
    if (fail_change) {
      return refused("autostart");
    }
    if (!ignore_changes) {
      enabled = false;
    }
    return {};
  }
  std::expected<bool, std::string> is_enabled() override {
    log_.add("autostart.is_enabled");
    if (fail_read) {
      return refused("autostart state");
    }
    // Returns the current enabled flag, so a read after an ignored change shows the old state.
    return enabled;
  }

  bool enabled = false;
  bool fail_change = false;
  bool fail_read = false;
  // The change "succeeds" but the state stays as it was.
  bool ignore_changes = false;

private:
  ShellLog& log_;
};

// The fakes are public members so FakeShell's typed accessors can return them; all four share the
// log given here.
class FakeFacilities final : public shell::DesktopFacilities {
public:
  explicit FakeFacilities(ShellLog& log)
      : tray_(log), shortcut_(log), notifications_(log), autostart_(log) {}
  shell::TrayFacility& tray() override { return tray_; }
  shell::ShortcutFacility& shortcut() override { return shortcut_; }
  shell::NotificationFacility& notifications() override { return notifications_; }
  shell::AutostartFacility& autostart() override { return autostart_; }

  FakeTray tray_;
  FakeShortcut shortcut_;
  FakeNotifications notifications_;
  FakeAutostart autostart_;
};

// Log entries: "emit <event> <payload>", "build <label> <page>", "exit <code>", plus those of
// the windows and facilities.
class FakeShell final : public shell::Shell {
public:
  // log is declared before facilities, so it is constructed first and the fakes receive a live
  // reference; reordering the members would break this.
  FakeShell() : facilities(log) {}

  // Adds a window as the configuration would create it.
  std::shared_ptr<FakeWindow> add_window(const std::string& label, bool visible = true) {
    // A window added with an existing label replaces the earlier one in the map.
    auto window = std::make_shared<FakeWindow>(*this, label, visible);
    std::lock_guard guard(mutex_);
    windows_[label] = window;
    return window;
  }
  std::shared_ptr<FakeWindow> fake_window(std::string_view label) {
    std::lock_guard guard(mutex_);
    auto it = windows_.find(std::string(label));
    // Unknown labels give nullptr, which window() passes on unchanged.
    return it == windows_.end() ? nullptr : it->second;
  }
  void remove_window(std::string_view label) {
    std::lock_guard guard(mutex_);
    windows_.erase(std::string(label));
  }

  std::shared_ptr<shell::Window> window(std::string_view label) override {
    return fake_window(label);
  }

  std::expected<std::shared_ptr<shell::Window>, std::string>
  build_window(const shell::WindowConfig& config) override {
    // The config is logged, recorded in built, and passed to on_build before any failure check, so
    // refused builds still leave a trace.
    log.add("build " + config.label + " " + config.page);
    {
      std::lock_guard guard(mutex_);
      built.push_back(config);
    }
    if (on_build) {
      on_build(config);
    }
    if (fail_build) {
      return refused("window");
    }
    // fake_window takes mutex_ itself, so this check must stay outside the guarded block above.
    // The check refuses a second window with a label already present.
    if (fake_window(config.label)) {
      return std::unexpected("a window labelled " + config.label + " exists");
    }
    auto window = add_window(config.label, config.visible);
    window->theme = config.theme;
    // A window built at run time starts with the config's theme and refuses the requests listed in
    // built_window_failing.
    window->failing = built_window_failing;
    return std::shared_ptr<shell::Window>(window);
  }

  std::expected<void, std::string> emit(std::string_view event, std::string payload) override {
    log.add("emit " + std::string(event) + " " + payload);
    if (fail_emit.contains(std::string(event))) {
      return refused("emit");
    }
    return {};
  }

  shell::Status exit(int code) override {
    log.add("exit " + std::to_string(code));
    if (fail_exit) {
      return refused("exit");
    }
    // exit_code is set only when exit is not refused, so a test can tell a refused exit from one
    // never asked for.
    exit_code = code;
    return {};
  }

  std::expected<std::filesystem::path, std::string> resource_dir() const override {
    if (!resources) {
      return refused("resource folder");
    }
    return *resources;
  }
  std::expected<std::filesystem::path, std::string> data_dir() const override {
    if (!data) {
      return refused("data folder");
    }
    return *data;
  }
  std::optional<shell::Icon> default_window_icon() const override { return icon; }
  // With with_desktop false this returns null, and every facility becomes unavailable together.
  shell::DesktopFacilities* desktop() override { return with_desktop ? &facilities : nullptr; }

  FakeTray& tray() { return facilities.tray_; }
  FakeShortcut& shortcut() { return facilities.shortcut_; }
  FakeNotifications& notifications() { return facilities.notifications_; }
  FakeAutostart& autostart() { return facilities.autostart_; }

  ShellLog log;
  FakeFacilities facilities;
  bool with_desktop = true;
  std::set<std::string> fail_emit;
  bool fail_build = false;
  // The requests a window built at run time refuses.
  std::set<std::string> built_window_failing;
  bool fail_exit = false;
  std::optional<int> exit_code;
  std::optional<std::filesystem::path> resources;
  std::optional<std::filesystem::path> data;
  std::optional<shell::Icon> icon;
  std::vector<shell::WindowConfig> built;
  // Runs inside build_window, before it answers (to race a close against the build).
  std::function<void(const shell::WindowConfig&)> on_build;

private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
};

inline shell::Status FakeWindow::request(const std::string& what) {
  // Entries read "<label>.<request>", e.g. "main.show" or "main.theme dark".
  shell_.log.add(label_ + "." + what);
  if (fails(what)) {
    return refused(label_ + " " + what);
  }
  return {};
}

inline shell::Status FakeWindow::show() {
  auto done = request("show");
  if (done) {
    std::lock_guard guard(mutex_);
    visible_ = true;
  }
  return done;
}

inline shell::Status FakeWindow::hide() {
  auto done = request("hide");
  if (done) {
    std::lock_guard guard(mutex_);
    visible_ = false;
  }
  return done;
}

inline shell::Status FakeWindow::close() {
  auto done = request("close");
  if (done && close_removes) {
    // Drops only the shell's pointer; a test holding the shared_ptr still has the window, while
    // window() no longer finds it by label.
    shell_.remove_window(label_);
  }
  return done;
}

inline std::expected<bool, std::string> FakeWindow::is_visible() {
  // Logs and checks failure directly instead of using request, because this call returns a bool
  // rather than a Status.
  shell_.log.add(label_ + ".is_visible");
  if (fails("is_visible")) {
    return refused(label_ + " is_visible");
  }
  std::lock_guard guard(mutex_);
  return visible_;
}

} // namespace vantoli::testing
