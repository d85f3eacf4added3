#pragma once

// Driven by WebKitWebDriver: the end-to-end tests run the program through it.

#include <functional>
#include <memory>

#include <webkit2/webkit2.h>

#include "shell/api/app_context.hpp"

namespace vantoli::shell::gtk {

class WebWindow;

// True when the driver started the program: automation is allowed then only.
bool automation_requested();

class Automation {
public:
  // The identity is kept by reference: the shell owns it. `first_window` finds the window a
  // session starts on (null when there is none).
  Automation(const Identity& identity, std::function<std::shared_ptr<WebWindow>()> first_window)
      : identity_(identity), first_window_(std::move(first_window)) {}
  Automation(const Automation&) = delete;
  Automation& operator=(const Automation&) = delete;

  // Lets sessions start on the context (there is one per process).
  void allow_on(WebKitWebContext* context);
  // A view the driver may close.
  static void watch(WebKitWebView* view, WebWindow& window);

private:
  static void on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_view(WebKitAutomationSession*, gpointer self);

  const Identity& identity_;
  std::function<std::shared_ptr<WebWindow>()> first_window_;
  bool view_given_ = false;
};

} // namespace vantoli::shell::gtk
