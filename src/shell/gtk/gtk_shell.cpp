#include "shell/gtk/gtk_shell.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
// Xlib's macro would rename the shell's Status type.
#undef Status
#endif
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "shell/core/acl.hpp"
#include "shell/core/assets.hpp"
#include "shell/core/bridge_protocol.hpp"
#include "shell/core/bridge_script.hpp"
#include "shell/core/csp.hpp"
#include "shell/core/folders.hpp"
#include "shell/core/navigation.hpp"
#include "shell/core/resource_dir.hpp"
#include "shell/gtk/interface_language.hpp"
#include "shell/gtk/main_thread.hpp"

namespace vantoli::shell::gtk {

namespace {

using nlohmann::json;

#ifdef NDEBUG
constexpr bool kReleaseBuild = true;
#else
constexpr bool kReleaseBuild = false;
#endif

#ifdef VANTOLI_DEV_SERVER
constexpr bool kDevServer = !kReleaseBuild;
#else
constexpr bool kDevServer = false;
#endif

constexpr const char* kEndOfOptions = "--";

std::unexpected<std::string> fail(std::string message) {
  return std::unexpected(std::move(message));
}

class GtkShell;

class WebWindow final : public Window, public std::enable_shared_from_this<WebWindow> {
public:
  WebWindow(GtkShell& shell, std::string label) : shell_(shell), label_(std::move(label)) {}

  const std::string& label() const override { return label_; }
  Status show() override;
  Status hide() override;
  Status close() override;
  Status unminimize() override;
  Status set_focus() override;
  Status set_theme(std::optional<Theme> theme) override;
  std::expected<bool, std::string> is_visible() override;
  void on_window_event(WindowEventHandler handler) override {
    std::lock_guard lock(handler_mutex_);
    handler_ = std::move(handler);
  }

  // Main thread only from here on.
  bool alive() const { return alive_.load(); }
  GtkWidget* widget() const { return window_; }
  WebKitWebView* view() const { return view_; }
  ListenerRegistry& listeners() { return listeners_; }
  bool hide_requested() const { return hide_requested_; }
  void queue_close();

  void attach(GtkWidget* window, WebKitWebView* view) {
    window_ = window;
    view_ = view;
  }
  void detach() {
    alive_ = false;
    window_ = nullptr;
    view_ = nullptr;
    listeners_.clear();
  }
  // Runs the handler; true when it prevented the close.
  bool dispatch(WindowEvent::Kind kind) {
    WindowEventHandler handler;
    {
      std::lock_guard lock(handler_mutex_);
      handler = handler_;
    }
    WindowEvent event(kind);
    if (handler) {
      handler(event);
    }
    return event.close_prevented();
  }

  // Takes the (floating) arguments: the web view only borrows them for the call.
  void call_page(std::string_view body, GVariant* arguments) {
    g_variant_ref_sink(arguments);
    if (view_ != nullptr) {
      webkit_web_view_call_async_javascript_function(
          view_, body.data(), static_cast<gssize>(body.size()), arguments, nullptr, nullptr,
          nullptr, &WebWindow::called, nullptr);
    }
    g_variant_unref(arguments);
  }

private:
  static void called(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &error);
    if (error != nullptr) {
      // A page that threw or went away: nothing to do.
      g_debug("vantoli: page call failed: %s", error->message);
      g_error_free(error);
    }
    if (value != nullptr) {
      g_object_unref(value);
    }
  }
  Status request(std::function<void(WebWindow&)> action);

  GtkShell& shell_;
  std::string label_;
  std::atomic<bool> alive_{true};
  std::mutex handler_mutex_;
  WindowEventHandler handler_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  ListenerRegistry listeners_;
  bool hide_requested_ = false;
  bool close_pending_ = false;
};

// Answers one page call; an answer that comes after the page has gone is dropped.
class BridgeResponder final : public Responder {
public:
  BridgeResponder(GtkShell& shell, std::weak_ptr<WebWindow> window, std::string token,
                  std::uint64_t id, std::string command)
      : shell_(shell), window_(std::move(window)), token_(std::move(token)), id_(id),
        command_(std::move(command)) {}

  // A call must never stay without an answer in the page.
  ~BridgeResponder() override {
    if (!answered()) {
      reject(json_string("Command " + command_ + " ended without an answer"));
    }
  }

protected:
  void deliver(bool ok, std::string json_text) override;

private:
  GtkShell& shell_;
  std::weak_ptr<WebWindow> window_;
  std::string token_;
  std::uint64_t id_;
  std::string command_;
};

class GtkShell final : public Shell {
public:
  explicit GtkShell(ShellOptions options) : options_(std::move(options)) {}

  std::expected<int, std::string> run(int argc, char** argv);

  // Shell
  std::shared_ptr<Window> window(std::string_view label) override {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(std::string(label));
    if (it == windows_.end()) {
      return nullptr;
    }
    return it->second;
  }

  std::expected<std::shared_ptr<Window>, std::string>
  build_window(const WindowConfig& config) override {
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
    json payload = json::parse(payload_json, nullptr, false);
    if (payload.is_discarded()) {
      return fail("the payload of " + std::string(event) + " is not JSON");
    }
    bool queued = main_->post([this, name = std::string(event), payload = std::move(payload)] {
      deliver_event(name, payload);
    });
    if (!queued) {
      return fail("the shell has stopped");
    }
    return {};
  }

  Status exit(int code) override {
    bool queued = main_->post([this, code] {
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
    return std::filesystem::path(base) / options_.context.identity.identifier;
  }

  std::optional<Icon> default_window_icon() const override { return icon_; }

  DesktopFacilities* desktop() override { return desktop_.get(); }

  // Used by the windows and the bridge (main thread unless said otherwise).
  MainThread& main() { return *main_; }
  void apply_theme(std::optional<Theme> theme) {
    gboolean dark = theme ? (*theme == Theme::Dark) : system_prefers_dark_;
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
  }

private:
  static int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer self);
  void start();
  void quit();
  void fail_start(std::string reason);

  std::expected<WebKitWebContext*, std::string> make_web_context();
  void load_icon();
  std::expected<std::shared_ptr<WebWindow>, std::string> create_window(const WindowConfig& config,
                                                                       bool defer_show = false);
  void present(WebWindow& window, bool focused);
  std::string page_uri(std::string_view page) const;
  bool allowed_uri(std::string_view uri) const;
  bool bridge_page(std::string_view uri) const;

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  void serve(WebKitURISchemeRequest* request);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer window);
  void handle_call(WebWindow& window, std::string_view text);
  void handle_shell_command(WebWindow& window, BridgeRequest& request,
                            const std::shared_ptr<BridgeResponder>& responder);
  void deliver_event(const std::string& name, const json& payload);
  void forget(WebWindow* window);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer self);

  ShellOptions options_;
  std::unique_ptr<MainThread> main_;
  GtkApplication* app_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<WebWindow>> windows_;
  std::optional<Icon> icon_;
  std::unique_ptr<DesktopFacilities> desktop_;
  std::optional<std::string> start_error_;
  int exit_code_ = 0;
  bool started_ = false;
  bool automation_ = false;
  bool automation_view_given_ = false;
  gboolean system_prefers_dark_ = FALSE;
  std::string dev_origin_;
  std::map<std::string, GBytes*, std::less<>> served_;
};

// ---------------------------------------------------------------------------------------------
// Windows

Status WebWindow::request(std::function<void(WebWindow&)> action) {
  if (!alive()) {
    return fail("the window " + label_ + " no longer exists");
  }
  bool queued = shell_.main().post([self = shared_from_this(), action = std::move(action)] {
    if (self->window_ != nullptr) {
      action(*self);
    }
  });
  if (!queued) {
    return fail("the shell has stopped");
  }
  return {};
}

Status WebWindow::show() {
  return request([](WebWindow& w) {
    w.hide_requested_ = false;
    gtk_widget_show(w.window_);
  });
}

Status WebWindow::hide() {
  return request([](WebWindow& w) {
    w.hide_requested_ = true;
    gtk_widget_hide(w.window_);
  });
}

Status WebWindow::close() {
  return request([](WebWindow& w) { w.queue_close(); });
}

void WebWindow::queue_close() {
  // One close at a time: gtk_window_close would queue a second callback holding a window the
  // first one destroys. The pending close keeps the window referenced until it has run.
  if (close_pending_) {
    return;
  }
  close_pending_ = true;
  struct Pending {
    std::shared_ptr<WebWindow> window;
    GtkWidget* widget;
  };
  auto* pending = new Pending{shared_from_this(), GTK_WIDGET(g_object_ref(window_))};
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        auto* p = static_cast<Pending*>(data);
        WebWindow& w = *p->window;
        w.close_pending_ = false;
        // The same steps as a close from the window manager; a window already destroyed (or
        // never shown) is handled alike.
        if (w.window_ == p->widget && !w.dispatch(WindowEvent::Kind::CloseRequested)) {
          gtk_widget_destroy(p->widget);
        }
        return G_SOURCE_REMOVE;
      },
      pending,
      +[](gpointer data) {
        auto* p = static_cast<Pending*>(data);
        g_object_unref(p->widget);
        delete p;
      });
}

Status WebWindow::unminimize() {
  return request([](WebWindow& w) { gtk_window_deiconify(GTK_WINDOW(w.window_)); });
}

Status WebWindow::set_focus() {
  return request([](WebWindow& w) {
    guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
    GdkWindow* gdk_window = gtk_widget_get_window(w.window_);
    if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
      // The window manager refuses a focus request without a real time stamp.
      time = gdk_x11_get_server_time(gdk_window);
    }
#endif
    gtk_window_present_with_time(GTK_WINDOW(w.window_), time);
  });
}

Status WebWindow::set_theme(std::optional<Theme> theme) {
  // GTK 3 has one dark-theme preference for the whole process; every window follows it.
  return request([theme](WebWindow& w) { w.shell_.apply_theme(theme); });
}

std::expected<bool, std::string> WebWindow::is_visible() {
  if (!alive()) {
    return fail("the window " + label_ + " no longer exists");
  }
  auto answer = shell_.main().call<std::expected<bool, std::string>>(
      [self = shared_from_this()]() -> std::expected<bool, std::string> {
        if (self->window_ == nullptr) {
          return fail("the window " + self->label_ + " no longer exists");
        }
        return gtk_widget_get_visible(self->window_) != FALSE;
      });
  if (!answer) {
    return fail(answer.error());
  }
  return *answer;
}

// How an answer settles the page's promise (the bridge script's reply function).
enum class Settle { Reject = 0, Resolve = 1, BridgeFailure = 2 };

void send_reply(MainThread& main, std::weak_ptr<WebWindow> window, std::string token,
                std::uint64_t id, Settle settle, std::string text) {
  main.post([window = std::move(window), token = std::move(token), id, settle,
             text = std::move(text)] {
    auto target = window.lock();
    if (!target || !target->alive()) {
      return;
    }
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&args, "{sv}", "id", g_variant_new_double(static_cast<double>(id)));
    // Booleans are not accepted as page-call arguments.
    g_variant_builder_add(&args, "{sv}", "ok", g_variant_new_double(static_cast<double>(settle)));
    // A GVariant string must be UTF-8; a damaged answer still reaches the page.
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    g_variant_builder_add(&args, "{sv}", "value", g_variant_new_take_string(valid));
    target->call_page(reply_function_body(), g_variant_builder_end(&args));
  });
}

void BridgeResponder::deliver(bool ok, std::string json_text) {
  send_reply(shell_.main(), window_, token_, id_, ok ? Settle::Resolve : Settle::Reject,
             std::move(json_text));
}

// ---------------------------------------------------------------------------------------------
// Start and stop

std::expected<int, std::string> GtkShell::run(int argc, char** argv) {
  main_ = std::make_unique<MainThread>();
  const auto& identity = options_.context.identity;
  g_set_prgname(identity.identifier.c_str());
  g_set_application_name(identity.product_name.c_str());
  app_ = gtk_application_new(identity.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(app_, "command-line", G_CALLBACK(&GtkShell::on_command_line), this);
  // GApplication reads options of its own (--gapplication-service would start no window):
  // a "--" first ends its reading, and the arguments are handed on as they are.
  std::vector<char*> arguments;
  arguments.push_back(argc > 0 ? argv[0] : const_cast<char*>(identity.identifier.c_str()));
  arguments.push_back(const_cast<char*>(kEndOfOptions));
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(argv[i]);
  }
  arguments.push_back(nullptr);
  int status = g_application_run(G_APPLICATION(app_), static_cast<int>(arguments.size() - 1),
                                 arguments.data());
  main_->stop();
  if (start_error_) {
    return fail(*start_error_);
  }
  return started_ ? exit_code_ : status;
}

int GtkShell::on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  if (!self->started_) {
    self->started_ = true;
    self->start();
    return 0;
  }
  std::vector<std::string> arguments;
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(line, &argc);
  for (int i = 0; i < argc; ++i) {
    // The end of GApplication's options that run() put there is not the launch's own.
    if (i != 1 || std::string_view(argv[i]) != kEndOfOptions) {
      arguments.emplace_back(argv[i]);
    }
  }
  g_strfreev(argv);
  const gchar* cwd = g_application_command_line_get_cwd(line);
  if (self->options_.on_second_instance) {
    self->options_.on_second_instance(*self, std::move(arguments), cwd != nullptr ? cwd : "");
  }
  return 0;
}

void GtkShell::start() {
  // The application ends on an exit request only, not when its last window goes.
  g_application_hold(G_APPLICATION(app_));
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               &system_prefers_dark_, nullptr);

  const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
  automation_ = inspector != nullptr && *inspector != '\0';
  if (kDevServer) {
    dev_origin_ = options_.context.dev_url;
    while (!dev_origin_.empty() && dev_origin_.back() == '/') {
      dev_origin_.pop_back();
    }
  }

  auto context = make_web_context();
  if (!context) {
    return fail_start(context.error());
  }
  web_context_ = *context;
  load_icon();
  if (options_.make_desktop) {
    desktop_ = options_.make_desktop();
  }
  // The start-up windows appear once the setup step is done, so one that the setup hides
  // (a launch at login) never flashes on screen.
  std::vector<std::pair<std::shared_ptr<WebWindow>, const WindowConfig*>> startup;
  for (const auto& config : options_.context.windows) {
    auto built = create_window(config, true);
    if (!built) {
      return fail_start(built.error());
    }
    startup.emplace_back(*built, &config);
  }
  if (options_.setup) {
    auto done = options_.setup(*this);
    if (!done) {
      return fail_start(done.error());
    }
  }
  for (auto& [window, config] : startup) {
    if (config->visible && window->alive() && !window->hide_requested()) {
      present(*window, config->focused);
    }
  }
}

void GtkShell::fail_start(std::string reason) {
  start_error_ = std::move(reason);
  std::map<std::string, std::shared_ptr<WebWindow>> windows;
  {
    std::lock_guard lock(windows_mutex_);
    windows = windows_;
  }
  for (auto& [label, window] : windows) {
    window->on_window_event(nullptr);
    if (window->widget() != nullptr) {
      gtk_widget_destroy(window->widget());
    }
  }
  quit();
}

void GtkShell::quit() {
  main_->stop();
  g_application_quit(G_APPLICATION(app_));
}

std::expected<WebKitWebContext*, std::string> GtkShell::make_web_context() {
  auto data = this->data_dir();
  if (!data) {
    return fail(data.error());
  }
  // The data folder first, as the setup step makes it, so that its own error is the one told;
  // it and everything in it are the user's alone.
  auto base = *data / "webview";
  for (const auto& folder : {*data, base}) {
    if (auto made = create_private_folder(folder); !made) {
      return fail(made.error());
    }
  }
  auto cache = base / "cache";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  use_interface_language(context);

  std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &GtkShell::on_scheme_request,
                                         this, nullptr);
  // Secure and CORS-enabled so module scripts load; never "local", which breaks them.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  g_signal_connect(context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     webkit_download_cancel(download);
                   }),
                   nullptr);

  if (automation_) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(&GtkShell::on_automation_started),
                     this);
  }
  return context;
}

void GtkShell::load_icon() {
  GList* list = nullptr;
  bool first = true;
  for (auto png : options_.context.icon_pngs) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) {
      continue;
    }
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    if (pixbuf != nullptr) {
      GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
      if (first) {
        Icon icon;
        icon.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
        icon.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
        int stride = gdk_pixbuf_get_rowstride(rgba);
        const guchar* pixels = gdk_pixbuf_get_pixels(rgba);
        for (std::uint32_t y = 0; y < icon.height; ++y) {
          const guchar* row = pixels + static_cast<std::size_t>(y) * stride;
          icon.rgba.insert(icon.rgba.end(), row, row + icon.width * 4);
        }
        icon_ = std::move(icon);
      }
      list = g_list_append(list, rgba);
    }
    first = false;
    g_object_unref(loader);
  }
  if (list != nullptr) {
    gtk_window_set_default_icon_list(list);
    g_list_free_full(list, g_object_unref);
  }
}

// ---------------------------------------------------------------------------------------------
// Building a window

std::string GtkShell::page_uri(std::string_view page) const {
  std::string base = kDevServer ? dev_origin_ : std::string(kOrigin);
  while (!page.empty() && page.front() == '/') {
    page.remove_prefix(1);
  }
  return base + "/" + std::string(page);
}

bool GtkShell::bridge_page(std::string_view uri) const {
  return own_page(uri, kDevServer ? dev_origin_ : std::string());
}

bool GtkShell::allowed_uri(std::string_view uri) const {
  return navigation_allowed(uri, kDevServer ? dev_origin_ : std::string(), automation_);
}

std::expected<std::shared_ptr<WebWindow>, std::string>
GtkShell::create_window(const WindowConfig& config, bool defer_show) {
  if (main_->stopped()) {
    return fail("the shell has stopped");
  }
  {
    std::lock_guard lock(windows_mutex_);
    if (windows_.count(config.label) != 0) {
      return fail("a window labelled " + config.label + " already exists");
    }
  }
  auto window = std::make_shared<WebWindow>(*this, config.label);

  // One content manager per view: its message signal does not say which view sent it.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string handler_name(kMessageHandler);
  std::string signal = "script-message-received::" + handler_name;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(&GtkShell::on_script_message), window.get());
  webkit_user_content_manager_register_script_message_handler(content, handler_name.c_str());
  std::string own_pages = std::string(kOrigin) + "/*";
  // Script patterns match no port: the development server's host is enough here, and calls
  // from any other origin are refused when they arrive.
  std::string dev_pages = dev_origin_;
  if (auto colon = dev_pages.rfind(':'); colon != std::string::npos && colon > 5) {
    dev_pages.erase(colon);
  }
  dev_pages += "/*";
  const gchar* allow[] = {own_pages.c_str(), kDevServer ? dev_pages.c_str() : nullptr, nullptr};
  std::string source(bridge_script());
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  GObject* object = nullptr;
  if (kDevServer) {
    // The development server sends no policy of its own.
    std::string policy = csp_text(options_.context.dev_csp);
    object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                   "user-content-manager", content, "is-controlled-by-automation",
                                   automation_, "default-content-security-policy", policy.c_str(),
                                   nullptr));
  } else {
    object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                   "user-content-manager", content, "is-controlled-by-automation",
                                   automation_, nullptr));
  }
  g_object_unref(content);
  WebKitWebView* view = WEBKIT_WEB_VIEW(object);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, !kReleaseBuild);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, !kReleaseBuild);

  g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), this);
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  if (kReleaseBuild) {
    g_signal_connect(view, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                     nullptr);
  }
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_COMMITTED) {
                       // A new page registers its own listeners.
                       static_cast<WebWindow*>(data)->listeners().clear();
                     }
                   }),
                   window.get());
  if (automation_) {
    // The driver closes the windows it drives; a page's own window.close() does nothing.
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                       auto* w = static_cast<WebWindow*>(data);
                       if (w->widget() != nullptr) {
                         gtk_widget_destroy(w->widget());
                       }
                     }),
                     window.get());
  }

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_application_add_window(app_, GTK_WINDOW(widget));
  gtk_window_set_title(GTK_WINDOW(widget), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(widget), config.width, config.height);
  if (config.min_width > 0 || config.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = config.min_width;
    geometry.min_height = config.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(widget), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_focus_on_map(GTK_WINDOW(widget), config.focused);
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  window->attach(widget, view);

  g_signal_connect(widget, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* w = static_cast<WebWindow*>(data);
                     return w->dispatch(WindowEvent::Kind::CloseRequested) ? TRUE : FALSE;
                   }),
                   window.get());
  g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* w = static_cast<WebWindow*>(data);
                     static_cast<GtkShell*>(
                         g_object_get_data(G_OBJECT(w->widget()), "vantoli-shell"))
                         ->forget(w);
                   }),
                   window.get());
  g_object_set_data(G_OBJECT(widget), "vantoli-shell", this);

  {
    std::lock_guard lock(windows_mutex_);
    windows_[config.label] = window;
  }
  if (config.theme) {
    apply_theme(config.theme);
  }
  webkit_web_view_load_uri(view, page_uri(config.page).c_str());
  if (config.visible && !defer_show) {
    present(*window, config.focused);
  }
  return window;
}

void GtkShell::present(WebWindow& window, bool focused) {
  if (window.widget() == nullptr) {
    return;
  }
  if (focused) {
    gtk_window_present(GTK_WINDOW(window.widget()));
  } else {
    gtk_widget_show(window.widget());
  }
}

void GtkShell::forget(WebWindow* window) {
  std::shared_ptr<WebWindow> kept;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(window->label());
    if (it != windows_.end() && it->second.get() == window) {
      kept = it->second;
      windows_.erase(it);
    }
  }
  window->detach();
  if (kept) {
    kept->dispatch(WindowEvent::Kind::Destroyed);
  }
}

// ---------------------------------------------------------------------------------------------
// Serving the embedded assets

void GtkShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<GtkShell*>(self)->serve(request);
}

void GtkShell::serve(WebKitURISchemeRequest* request) {
  const auto& assets = options_.context.assets;
  const EmbeddedAsset* asset = nullptr;
  std::string path;
  if (auto uri = parse_app_uri(webkit_uri_scheme_request_get_uri(request))) {
    path = std::string(asset_path(uri->path));
    asset = find_asset(assets, path);
  }
  GBytes* body = nullptr;
  if (asset != nullptr) {
    auto cached = served_.find(asset->path);
    if (cached != served_.end()) {
      body = g_bytes_ref(cached->second);
    } else if (auto bytes = decompress(*asset)) {
      GBytes* made = g_bytes_new(bytes->data(), bytes->size());
      served_.emplace(std::string(asset->path), made);
      body = g_bytes_ref(made);
    }
  }
  bool found = body != nullptr;
  if (!found) {
    body = g_bytes_new(nullptr, 0);
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, found ? 200 : 404, found ? "OK" : "Not Found");
  std::string type(found ? mime_type_for(path) : "text/plain");
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  std::string policy = csp_text(options_.context.csp, found ? page_script_hashes(assets, path)
                                                            : std::span<const std::string_view>{});
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  switch (type) {
  case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri != nullptr && self->allowed_uri(uri)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
    webkit_policy_decision_ignore(decision);
    return TRUE;
  case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const gchar* uri = webkit_uri_response_get_uri(
        webkit_response_policy_decision_get_response(response_decision));
    // Anything the view cannot show would become a download.
    if (uri != nullptr && self->allowed_uri(uri) &&
        webkit_response_policy_decision_is_mime_type_supported(response_decision)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  default:
    return FALSE;
  }
}

// ---------------------------------------------------------------------------------------------
// The script bridge

void GtkShell::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                 gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  if (!window->alive() || window->view() == nullptr) {
    return;
  }
  // Only the top frame of our own pages gets the bridge; refuse anything else.
  const gchar* uri = webkit_web_view_get_uri(window->view());
  auto* self =
      static_cast<GtkShell*>(g_object_get_data(G_OBJECT(window->widget()), "vantoli-shell"));
  if (self == nullptr || uri == nullptr || !self->bridge_page(uri)) {
    return;
  }
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) {
    return;
  }
  gchar* text = jsc_value_to_string(value);
  self->handle_call(*window, text);
  g_free(text);
}

void GtkShell::handle_call(WebWindow& window, std::string_view text) {
  auto request = parse_bridge_request(text);
  if (!request) {
    auto& refusal = request.error();
    if (refusal.addressee) {
      send_reply(*main_, window.shared_from_this(), std::move(refusal.addressee->token),
                 refusal.addressee->id, Settle::BridgeFailure, json_string(refusal.cause));
    } else {
      // Without a request id there is no one to answer.
      g_warning("vantoli: dropped a bridge message with no caller: %s", refusal.cause.c_str());
    }
    return;
  }
  auto responder = std::make_shared<BridgeResponder>(*this, window.shared_from_this(),
                                                     request->token, request->id, request->command);
  if (is_shell_command(request->command)) {
    handle_shell_command(window, *request, responder);
    return;
  }
  bool known = false;
  if (options_.commands) {
    CommandCall call{request->command, std::move(request->arguments), window.label(), responder};
    try {
      known = options_.commands(std::move(call));
    } catch (...) {
      responder->reject(json_string("Command " + request->command + " failed"));
      return;
    }
  }
  if (!known) {
    responder->reject(json_string(not_found_message(request->command)));
  }
}

void GtkShell::handle_shell_command(WebWindow& window, BridgeRequest& request,
                                    const std::shared_ptr<BridgeResponder>& responder) {
  const auto& command = request.command;
  if (!permitted(options_.context.capability, command, window.label())) {
    responder->reject(json_string(not_allowed_message(command)));
    return;
  }
  if (command == kListenCommand) {
    auto args = parse_listen_args(request.arguments);
    if (!args) {
      responder->reject(json_string(args.error()));
      return;
    }
    auto id = window.listeners().add(args->event, args->handler, request.token);
    responder->resolve(std::to_string(id));
    return;
  }
  if (command == kUnlistenCommand) {
    auto args = parse_unlisten_args(request.arguments);
    if (!args) {
      responder->reject(json_string(args.error()));
      return;
    }
    window.listeners().remove(args->event, args->event_id);
    responder->resolve("null");
    return;
  }
  responder->reject(json_string(not_allowed_message(command)));
}

void GtkShell::deliver_event(const std::string& name, const json& payload) {
  std::vector<std::shared_ptr<WebWindow>> windows;
  {
    std::lock_guard lock(windows_mutex_);
    for (auto& [label, window] : windows_) {
      windows.push_back(window);
    }
  }
  for (auto& window : windows) {
    if (!window->alive()) {
      continue;
    }
    for (const auto& listener : window->listeners().listeners_of(name)) {
      std::string object = event_object_json(name, listener.event_id, payload);
      GVariantBuilder args;
      g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&args, "{sv}", "token", g_variant_new_string(listener.token.c_str()));
      g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(name.c_str()));
      g_variant_builder_add(&args, "{sv}", "eventId",
                            g_variant_new_double(static_cast<double>(listener.event_id)));
      g_variant_builder_add(&args, "{sv}", "handler",
                            g_variant_new_double(static_cast<double>(listener.handler)));
      g_variant_builder_add(&args, "{sv}", "object", g_variant_new_string(object.c_str()));
      window->call_page(event_function_body(), g_variant_builder_end(&args));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Driven by WebKitWebDriver

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                     gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->options_.context.identity.package_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(self->options_.context.identity.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkShell::on_automation_view), self);
}

WebKitWebView* GtkShell::on_automation_view(WebKitAutomationSession*, gpointer data) {
  // The session drives the program's own windows: it starts on the first one.
  auto* self = static_cast<GtkShell*>(data);
  if (self->automation_view_given_ || self->options_.context.windows.empty()) {
    return nullptr;
  }
  auto window = self->window(self->options_.context.windows.front().label);
  auto* web = static_cast<WebWindow*>(window.get());
  if (web == nullptr || web->view() == nullptr) {
    return nullptr;
  }
  self->automation_view_given_ = true;
  gtk_widget_show(web->widget());
  return web->view();
}

} // namespace

std::expected<int, std::string> run(ShellOptions options, int argc, char** argv) {
  // Lives until the process ends: threads may still hold the shell after the loop stops.
  auto* shell = new GtkShell(std::move(options));
  return shell->run(argc, argv);
}

} // namespace vantoli::shell::gtk
