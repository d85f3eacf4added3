/*
 * Lets WebKitWebDriver drive the program. allow_on enables automation on the context and waits for
 * a session to start. on_started describes the application to that session and waits for its
 * request for a view. on_view hands over the first window's view, once only. watch makes a view's
 * close request destroy its window.
 */
#include "shell/gtk/automation.hpp"

#include <cstdio>
#include <cstdlib>

#include "shell/gtk/web_window.hpp"

namespace vantoli::shell::gtk {

bool automation_requested() {
  // WebKitWebDriver sets it in the environment of the program it launches.
  const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
  return inspector != nullptr && *inspector != '\0';
}

void Automation::allow_on(WebKitWebContext* context) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(&Automation::on_started), this);
}

void Automation::watch(WebKitWebView* view, WebWindow& window) {
  // The driver closes the windows it drives; a page's own window.close() does nothing.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                     auto* w = static_cast<WebWindow*>(data);
                     if (w->widget() != nullptr) {
                       gtk_widget_destroy(w->widget());
                     }
                   }),
                   &window);
}

void Automation::on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* self = static_cast<Automation*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->identity_.package_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // A version such as 1.4.2 gives 1, 4 and 2; parsing stops at the first part that does not read
  // as a number, so 1.4 gives 1, 4 and 0.
  std::sscanf(self->identity_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&Automation::on_view), self);
}

WebKitWebView* Automation::on_view(WebKitAutomationSession*, gpointer data) {
  // The session drives the program's own windows: it starts on the first one.
  auto* self = static_cast<Automation*>(data);
  // Only the first request that finds a window gets a view; every later one gets null.
  if (self->view_given_) {
    return nullptr;
  }
  auto window = self->first_window_();
  if (window == nullptr || window->view() == nullptr) {
    return nullptr;
  }
  self->view_given_ = true;
  gtk_widget_show(window->widget());
  return window->view();
}

} // namespace vantoli::shell::gtk
