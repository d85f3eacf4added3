#pragma once

// The web view of one window: the bridge, its settings and where it may go.

#include <webkit2/webkit2.h>

#include "shell/api/app_context.hpp"

namespace vantoli::shell::gtk {

class Bridge;
class Pages;
class WebWindow;

// What every view is made with; all of it outlives the views.
struct WebViewSetup {
  WebKitWebContext* context = nullptr;
  const Pages* pages = nullptr;
  Bridge* bridge = nullptr;
  // The policy of the development server's pages.
  const ContentSecurityPolicy* dev_csp = nullptr;
  bool automation = false;
};

// A new view for the window, not loaded yet (main thread).
WebKitWebView* new_web_view(const WebViewSetup& setup, WebWindow& window);

} // namespace vantoli::shell::gtk
