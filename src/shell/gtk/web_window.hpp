#pragma once

// One application window: a GtkWindow holding one web view. Requests come from any thread
// and are carried out on the main thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/api/shell.hpp"
#include "shell/core/bridge_protocol.hpp"
#include "shell/core/main_thread.hpp"
#include "shell/core/window_size.hpp"
#include "shell/gtk/announcer.hpp"

namespace vantoli::shell::gtk {

class WebWindow;

// What a window needs from the shell that owns it.
class WindowHost {
public:
  virtual MainThread& main() = 0;
  virtual void apply_theme(std::optional<Theme> theme) = 0;
  // The window's widget is being destroyed.
  virtual void forget(WebWindow& window) = 0;
  // Any thread.
  virtual std::shared_ptr<WebWindow> find(std::string_view label) = 0;

protected:
  ~WindowHost() = default;
};

class WebWindow final : public Window, public std::enable_shared_from_this<WebWindow> {
public:
  WebWindow(WindowHost& host, std::string label) : host_(host), label_(std::move(label)) {}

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
  WindowHost& host() { return host_; }
  GtkWidget* widget() const { return window_; }
  WebKitWebView* view() const { return view_; }
  ListenerRegistry& listeners() { return listeners_; }
  bool hide_requested() const { return hide_requested_; }
  void queue_close();

  // Puts the view in a new top-level window of the application, not shown yet.
  void attach(GtkApplication* app, const WindowConfig& config, WebKitWebView* view);
  void detach() {
    alive_ = false;
    window_ = nullptr;
    view_ = nullptr;
    listeners_.clear();
  }
  // Runs the handler; true when it prevented the close.
  bool dispatch(WindowEvent::Kind kind);
  void present(bool focused);

  // Has the screen reader say the text for this window.
  void announce(const std::string& text) { announcer_.say(window_, text); }

  // The page's focused control takes the focus again, now and a little later (main thread).
  void refocus_page();

  // Tells the screen reader again that this window is the active one (main thread).
  void reactivate_for_reader();

  // A text for the page's next call: said in the main window if that call succeeds once this
  // window is closing or gone, when the page can no longer say it (main thread).
  void say_after_next_call(std::string text) { after_next_call_ = std::move(text); }
  std::string take_after_next_call() { return std::exchange(after_next_call_, {}); }
  bool closing() const { return close_pending_ || !alive(); }

  // Takes the (floating) arguments: the web view only borrows them for the call.
  void call_page(std::string_view body, GVariant* arguments);

private:
  Status request(std::function<void(WebWindow&)> action);
  // Once mapped, the window manager's frame is known: a window it pushes past the work area
  // is made to fit.
  void fit_frame();
  void refocus_now();

  WindowHost& host_;
  std::string label_;
  std::atomic<bool> alive_{true};
  std::mutex handler_mutex_;
  WindowEventHandler handler_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  ListenerRegistry listeners_;
  bool hide_requested_ = false;
  bool close_pending_ = false;
  Size asked_;
  Size minimum_;
  bool frame_fitted_ = false;
  Announcer announcer_;
  guint refocus_timer_ = 0;
  std::string after_next_call_;
};

} // namespace vantoli::shell::gtk
