/*
 * Creates each window's web view on the shared context with the bridge's content manager and
 * restricts it. Navigations and responses pass only where Pages allows them, new windows are
 * refused both by policy and by the create signal, and release builds drop the context menu,
 * developer extras and console output. Every view renders without hardware acceleration. A
 * committed load clears the window's listeners, so each page starts with none. Each view keeps
 * pointers to the Pages object and to its window, which must outlive it.
 */
#include "shell/gtk/web_view.hpp"

#include <string>

#include "shell/core/csp.hpp"
#include "shell/gtk/automation.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/pages.hpp"
#include "shell/gtk/startup_trace.hpp"
#include "shell/gtk/web_window.hpp"

namespace vantoli::shell::gtk {

namespace {

#ifdef NDEBUG
constexpr bool kReleaseBuild = true;
#else
constexpr bool kReleaseBuild = false;
#endif

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const auto* pages = static_cast<const Pages*>(data);
  switch (type) {
  case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // A request without a URI is refused.
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri != nullptr && pages->allowed(uri)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    // TRUE means the decision is made here, so WebKit's default handling does not run.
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
    if (uri != nullptr && pages->allowed(uri) &&
        webkit_response_policy_decision_is_mime_type_supported(response_decision)) {
      // The response is used only if its URI is allowed and the view can display its type.
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  default:
    // Other decision types are left to WebKit's default handling.
    return FALSE;
  }
}

void trace_load_event(WebKitLoadEvent event, const std::string& label) {
  static constexpr const char* kNames[] = {"load-started", "load-redirected", "load-committed",
                                           "load-finished"};
  // Indexed by the event's value, which relies on WebKit's order of started, redirected, committed
  // and finished counting from 0.
  trace_mark(kNames[event], label);
}

} // namespace

WebKitWebView* new_web_view(const WebViewSetup& setup, WebWindow& window) {
  // Made by the bridge for this window; the view takes its own reference, so this function's
  // reference is dropped once the view exists.
  WebKitUserContentManager* content = setup.bridge->new_content_manager(window);
  GObject* object = nullptr;
  if (kDevServer) {
    // The development server sends no policy of its own.
    std::string policy = csp_text(*setup.dev_csp);
    object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context,
                                   "user-content-manager", content, "is-controlled-by-automation",
                                   setup.automation, "default-content-security-policy",
                                   policy.c_str(), nullptr));
  } else {
    object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context,
                                   "user-content-manager", content, "is-controlled-by-automation",
                                   setup.automation, nullptr));
  }
  g_object_unref(content);
  WebKitWebView* view = WEBKIT_WEB_VIEW(object);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Developer tools and console echo are on only in builds without NDEBUG.
  webkit_settings_set_enable_developer_extras(settings, !kReleaseBuild);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, !kReleaseBuild);
  // The pages are plain documents: painted by the web process without a GL compositor, the
  // first view reaches the screen sooner and each view costs about 100 MB less (no GL contexts
  // or layer buffers in the web and UI processes), most of all with software rendering.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // g_signal_connect takes a non-const pointer; on_decide_policy reads Pages only through const.
  g_signal_connect(view, "decide-policy", G_CALLBACK(&on_decide_policy),
                   const_cast<Pages*>(setup.pages));
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     // Returning no view means no new web view is created, alongside the refused
                     // new-window policy.
                     return nullptr;
                   }),
                   nullptr);
  if (kReleaseBuild) {
    // Returning TRUE stops the context menu from appearing in release builds.
    g_signal_connect(view, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                     nullptr);
  }
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (tracing()) {
                       trace_load_event(event, static_cast<WebWindow*>(data)->label());
                     }
                     if (event == WEBKIT_LOAD_COMMITTED) {
                       // A new page registers its own listeners.
                       static_cast<WebWindow*>(data)->listeners().clear();
                     }
                   }),
                   &window);
  if (setup.automation) {
    // Only views created while automation is on are watched for the driver.
    Automation::watch(view, window);
  }
  return view;
}

} // namespace vantoli::shell::gtk
