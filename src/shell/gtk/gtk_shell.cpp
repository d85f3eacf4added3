/*
 * Implements the shell over a GtkApplication. run() makes the main-thread queue and the bridge,
 * then the application's start handler makes the web context, default icons, desktop facilities
 * and start-up windows, and shows those windows only after the setup step. Windows live in a
 * label-keyed map under a mutex, so lookups work from any thread, while creating, theming and
 * forgetting happen on the main thread. Other threads' requests (building a window, emitting an
 * event, exiting) are posted to the queue, which refuses them once stopped. A failed start records
 * its reason, destroys the windows and quits, and run() then returns that reason.
 */
#include "shell/gtk/gtk_shell.hpp"

#include <csignal>
#include <map>
#include <mutex>
#include <utility>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/main_thread.hpp"
#include "shell/core/resource_dir.hpp"
#include "shell/gtk/application.hpp"
#include "shell/gtk/asset_server.hpp"
#include "shell/gtk/automation.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/default_icon.hpp"
#include "shell/gtk/pages.hpp"
#include "shell/gtk/startup_trace.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/gtk/web_view.hpp"
#include "shell/gtk/web_window.hpp"

namespace vantoli::shell::gtk {

namespace {

using nlohmann::json;

// Lets each method return a plain message as a failure; std::unexpected converts to any
// std::expected whose error is a string.
std::unexpected<std::string> fail(std::string message) {
  return std::unexpected(std::move(message));
}

// Wires the application, the web context, the windows and the bridge together.
class GtkShell final : public Shell, private WindowHost {
public:
  explicit GtkShell(ShellOptions options) : options_(std::move(options)) {}

  std::expected<int, std::string> run(int argc, char** argv);

  // Shell
  std::shared_ptr<Window> window(std::string_view label) override { return find(label); }

  std::expected<std::shared_ptr<Window>, std::string>
  build_window(const WindowConfig& config) override {
    // Runs create_window on the main thread and waits; the outer failure comes from main_->call
    // itself, the inner one from create_window, and both reach the caller as a message.
    auto built = main_->call<std::expected<std::shared_ptr<WebWindow>, std::string>>(
        [this, config] { return create_window(config); });
    if (!built) {
      return fail(built.error());
    }
    if (!*built) {
      return fail(built->error());
    }
    return std::shared_ptr<Window>(**built);
  }

  std::expected<void, std::string> emit(std::string_view event, std::string payload_json) override {
    if (!valid_event_name(event)) {
      return fail("invalid event name " + std::string(event));
    }
    // Checked on the calling thread so a bad name or payload fails at once: a payload of "{"
    // parses as discarded and is refused. Only valid JSON is queued, and the windows are listed
    // when the main thread delivers it.
    json payload = json::parse(payload_json, nullptr, false);
    if (payload.is_discarded()) {
      return fail("the payload of " + std::string(event) + " is not JSON");
    }
    bool queued = main_->post([this, name = std::string(event), payload = std::move(payload)] {
      bridge_->deliver_event(name, payload, all_windows());
    });
    if (!queued) {
      return fail("the shell has stopped");
    }
    return {};
  }

  Status exit(int code) override {
    bool queued = main_->post([this, code] {
      // run() returns this code once the loop has ended, provided the application started.
      exit_code_ = code;
      quit();
    });
    if (!queued) {
      return fail("the shell has stopped");
    }
    return {};
  }

  std::expected<std::filesystem::path, std::string> resource_dir() const override {
    return running_program_resource_dir();
  }

  std::expected<std::filesystem::path, std::string> data_dir() const override {
    const char* base = g_get_user_data_dir();
    if (base == nullptr || *base == '\0') {
      return fail("the user's data folder cannot be determined");
    }
    // The user's data folder joined with the application's identifier, so each application keeps
    // its own folder.
    return std::filesystem::path(base) / options_.context.identity.identifier;
  }

  std::optional<Icon> default_window_icon() const override { return icon_; }

  DesktopFacilities* desktop() override { return desktop_.get(); }

private:
  // WindowHost (main thread unless said otherwise)
  MainThread& main() override { return *main_; }
  void apply_theme(std::optional<Theme> theme) override {
    // No theme means back to the desktop's preference read at start. The setting is process-wide,
    // so one window's theme applies to every window.
    gboolean dark = theme ? (*theme == Theme::Dark) : system_prefers_dark_;
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
  }
  void forget(WebWindow& window) override;

  void start();
  void quit();
  void fail_start(std::string reason);
  std::expected<std::shared_ptr<WebWindow>, std::string> create_window(const WindowConfig& config,
                                                                       bool defer_show = false);
  // Any thread.
  std::shared_ptr<WebWindow> find(std::string_view label) override;
  std::vector<std::shared_ptr<WebWindow>> all_windows();

  ShellOptions options_;
  std::unique_ptr<MainThread> main_;
  std::unique_ptr<Application> app_;
  Pages pages_;
  // Initialised from options_, so it must stay declared after options_.
  AssetServer assets_{options_.context.assets, options_.context.csp};
  std::unique_ptr<Bridge> bridge_;
  // Only while WebDriver drives the program.
  std::unique_ptr<Automation> automation_;
  WebKitWebContext* web_context_ = nullptr;
  // Guards windows_ only.
  std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<WebWindow>> windows_;
  std::optional<Icon> icon_;
  std::unique_ptr<DesktopFacilities> desktop_;
  // Set by fail_start and checked by run() after the loop ends.
  std::optional<std::string> start_error_;
  int exit_code_ = 0;
  gboolean system_prefers_dark_ = FALSE;
};

// ---------------------------------------------------------------------------------------------
// Start and stop

std::expected<int, std::string> GtkShell::run(int argc, char** argv) {
  // The queue must exist before the bridge, which keeps a reference to it.
  main_ = std::make_unique<MainThread>();
  bridge_ =
      std::make_unique<Bridge>(*main_, options_.context.capability, options_.commands, pages_);
  Application::Handlers handlers;
  handlers.start = [this] { start(); };
  handlers.later_launch = [this](std::vector<std::string> arguments, std::string directory) {
    if (options_.on_second_instance) {
      options_.on_second_instance(*this, std::move(arguments), std::move(directory));
    }
  };
  app_ = std::make_unique<Application>(options_.context.identity, std::move(handlers));
  // Blocks while the event loop runs; start() is called from inside it.
  int status = app_->run(argc, argv);
  // Stopping the queue makes later posts from other threads fail with "the shell has stopped".
  main_->stop();
  // The web processes end before the program does. Left to themselves, one still starting
  // outlived it, met the session's bus closed behind the program and said so on the standard
  // error (GLib criticals, at an end within a second of the start).
  for (auto& window : all_windows()) {
    if (window->view() != nullptr) {
      webkit_web_view_terminate_web_process(window->view());
    }
  }
  if (start_error_) {
    return fail(*start_error_);
  }
  // When start never ran, the application's own status is returned instead of the exit code.
  return app_->started() ? exit_code_ : status;
}

void GtkShell::start() {
  trace_mark("gtk-ready");
  // Handled in the event loop (never inside the signal handler), as an exit request.
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    // The sources are never removed and return G_SOURCE_CONTINUE, so each later signal is another
    // exit request; the shell is never deleted, so the pointer stays valid.
    g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          auto* shell = static_cast<GtkShell*>(data);
          if (shell->options_.on_quit_signal) {
            shell->options_.on_quit_signal(*shell);
          } else {
            (void)shell->exit(0);
          }
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  // Read before any window applies a theme, so apply_theme can return to it.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               &system_prefers_dark_, nullptr);
  bool automated = automation_requested();
  // Must be set before any window exists, since each view keeps the address of pages_.
  pages_ = Pages(options_.context.dev_url, automated);
  if (automated) {
    automation_ = std::make_unique<Automation>(
        options_.context.identity, [this]() -> std::shared_ptr<WebWindow> {
          // Automation drives the first configured window, and gets none while no window is
          // configured or it has not been made yet.
          if (options_.context.windows.empty()) {
            return nullptr;
          }
          return find(options_.context.windows.front().label);
        });
  }

  auto data = data_dir();
  if (!data) {
    return fail_start(data.error());
  }
  const char* cache_home = g_get_user_cache_dir();
  // A missing cache home is passed on as an empty path.
  auto context = make_web_context(*data, cache_home != nullptr ? cache_home : "",
                                  options_.context.identity.identifier, assets_, automation_.get());
  if (!context) {
    return fail_start(context.error());
  }
  web_context_ = *context;
  trace_mark("web-context-ready");
  // Set before any window is made, so every window gets these icons.
  icon_ = set_default_icons(options_.context.icon_pngs);
  if (options_.make_desktop) {
    desktop_ = options_.make_desktop();
  }
  trace_mark("desktop-made");
  // The start-up windows appear once the setup step is done, so one that the setup hides
  // (a launch at login) never flashes on screen.
  std::vector<std::pair<std::shared_ptr<WebWindow>, const WindowConfig*>> startup;
  for (const auto& config : options_.context.windows) {
    // Deferred so that no start-up window shows before the setup step has run.
    auto built = create_window(config, true);
    if (!built) {
      return fail_start(built.error());
    }
    startup.emplace_back(*built, &config);
  }
  if (options_.setup) {
    trace_mark("setup-start");
    auto done = options_.setup(*this);
    if (!done) {
      return fail_start(done.error());
    }
    trace_mark("setup-done");
  }
  for (auto& [window, config] : startup) {
    // A window is shown only if its configuration asks for it, it still exists and the setup step
    // did not ask to hide it.
    if (config->visible && window->alive() && !window->hide_requested()) {
      window->present(config->focused);
      trace_mark("window-shown", window->label());
    }
  }
}

void GtkShell::fail_start(std::string reason) {
  start_error_ = std::move(reason);
  for (auto& window : all_windows()) {
    // The window's event callback is cleared first, so destroying its widget below calls none.
    window->on_window_event(nullptr);
    if (window->widget() != nullptr) {
      gtk_widget_destroy(window->widget());
    }
  }
  quit();
}

void GtkShell::quit() {
  // The queue stops before the application quits, so nothing new can be posted meanwhile.
  main_->stop();
  app_->quit();
}

// ---------------------------------------------------------------------------------------------
// Windows

std::expected<std::shared_ptr<WebWindow>, std::string>
GtkShell::create_window(const WindowConfig& config, bool defer_show) {
  if (main_->stopped()) {
    return fail("the shell has stopped");
  }
  {
    std::lock_guard lock(windows_mutex_);
    // The check and the insert take the lock separately; windows are created on the main thread
    // one at a time, so no other creation can take the label in between.
    if (windows_.count(config.label) != 0) {
      return fail("a window labelled " + config.label + " already exists");
    }
  }
  // Made before the view because the view's signal handlers keep the window's address.
  auto window = std::make_shared<WebWindow>(static_cast<WindowHost&>(*this), config.label);
  WebViewSetup setup{web_context_, &pages_, bridge_.get(), &options_.context.dev_csp,
                     automation_ != nullptr};
  WebKitWebView* view = new_web_view(setup, *window);
  window->attach(app_->gtk(), config, view);
  {
    std::lock_guard lock(windows_mutex_);
    windows_[config.label] = window;
  }
  if (config.theme) {
    apply_theme(config.theme);
  }
  // Pages::uri strips leading slashes, so "/index.html" and "index.html" load the same address.
  webkit_web_view_load_uri(view, pages_.uri(config.page).c_str());
  trace_mark("page-requested", config.label);
  if (config.visible && !defer_show) {
    window->present(config.focused);
  }
  return window;
}

void GtkShell::forget(WebWindow& window) {
  std::shared_ptr<WebWindow> kept;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(window.label());
    // Only the map entry for this very window is erased, so forgetting an old window never removes
    // a newer one that took its label.
    if (it != windows_.end() && it->second.get() == &window) {
      // Keeps the window alive until Destroyed has been dispatched, after the lock is released.
      kept = it->second;
      windows_.erase(it);
    }
  }
  window.detach();
  if (kept) {
    kept->dispatch(WindowEvent::Kind::Destroyed);
  }
}

std::shared_ptr<WebWindow> GtkShell::find(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  auto it = windows_.find(std::string(label));
  if (it == windows_.end()) {
    return nullptr;
  }
  return it->second;
}

std::vector<std::shared_ptr<WebWindow>> GtkShell::all_windows() {
  // A copy taken under the lock, so callers can go through it without holding the lock while
  // windows are forgotten.
  std::vector<std::shared_ptr<WebWindow>> windows;
  std::lock_guard lock(windows_mutex_);
  for (auto& [label, window] : windows_) {
    windows.push_back(window);
  }
  return windows;
}

} // namespace

std::expected<int, std::string> run(ShellOptions options, int argc, char** argv) {
  // Lives until the process ends: threads may still hold the shell after the loop stops.
  auto* shell = new GtkShell(std::move(options));
  return shell->run(argc, argv);
}

} // namespace vantoli::shell::gtk
