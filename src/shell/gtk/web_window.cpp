#include "shell/gtk/web_window.hpp"

#include <algorithm>

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
// Xlib's macro would rename the shell's Status type.
#undef Status
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "shell/core/activation_token.hpp"

namespace vantoli::shell::gtk {

namespace {

// The work area of the monitor the window is on, or of the one it will likely open on.
std::optional<GdkRectangle> work_area(GtkWidget* widget) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkMonitor* monitor = window != nullptr ? gdk_display_get_monitor_at_window(display, window)
                                          : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) {
    return std::nullopt;
  }
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return area;
}

std::optional<Size> size_of(const std::optional<GdkRectangle>& area) {
  if (!area) {
    return std::nullopt;
  }
  return Size{area->width, area->height};
}

constexpr std::string_view kRefocusBody =
    "const active = document.activeElement;"
    "if (active instanceof HTMLElement && active !== document.body) {"
    "  active.blur(); active.focus({ preventScroll: true });"
    "}";

// Orca 43 took up to about 0.7 s to handle a window's activation behind the page's events.
constexpr guint kRefocusAgainMs = 1000;

void called(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (error != nullptr) {
    // A page that threw or went away: nothing to do.
    g_debug("vantoli: page call failed: %s", error->message);
    g_error_free(error);
  }
  if (value != nullptr) {
    g_object_unref(value);
  }
}

} // namespace

Status WebWindow::request(std::function<void(WebWindow&)> action) {
  if (!alive()) {
    return std::unexpected("the window " + label_ + " no longer exists");
  }
  bool queued = host_.main().post([self = shared_from_this(), action = std::move(action)] {
    if (self->window_ != nullptr) {
      action(*self);
    }
  });
  if (!queued) {
    return std::unexpected("the shell has stopped");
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
  // A Wayland compositor raises a window only with the token that came with the request.
  return request([token = take_activation_token()](WebWindow& w) {
#ifdef GDK_WINDOWING_WAYLAND
    GdkDisplay* display = gtk_widget_get_display(w.window_);
    if (token && GDK_IS_WAYLAND_DISPLAY(display)) {
      gdk_wayland_display_set_startup_notification_id(display, token->c_str());
    }
#endif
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
  return request([theme](WebWindow& w) { w.host_.apply_theme(theme); });
}

std::expected<bool, std::string> WebWindow::is_visible() {
  if (!alive()) {
    return std::unexpected("the window " + label_ + " no longer exists");
  }
  auto answer = host_.main().call<std::expected<bool, std::string>>(
      [self = shared_from_this()]() -> std::expected<bool, std::string> {
        if (self->window_ == nullptr) {
          return std::unexpected("the window " + self->label_ + " no longer exists");
        }
        return gtk_widget_get_visible(self->window_) != FALSE;
      });
  if (!answer) {
    return std::unexpected(answer.error());
  }
  return *answer;
}

void WebWindow::attach(GtkApplication* app, const WindowConfig& config, WebKitWebView* view) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_application_add_window(app, GTK_WINDOW(widget));
  gtk_window_set_title(GTK_WINDOW(widget), config.title.c_str());
  // A laptop screen may be smaller than the size asked: the window opens within its work area.
  asked_ = Size{config.width, config.height};
  minimum_ = Size{config.min_width, config.min_height};
  const Size size = opening_size(asked_, minimum_, size_of(work_area(widget)));
  gtk_window_set_default_size(GTK_WINDOW(widget), size.width, size.height);
  if (config.min_width > 0 || config.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = config.min_width;
    geometry.min_height = config.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(widget), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_focus_on_map(GTK_WINDOW(widget), config.focused);
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  window_ = widget;
  view_ = view;

  g_signal_connect(widget, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* w = static_cast<WebWindow*>(data);
                     return w->dispatch(WindowEvent::Kind::CloseRequested) ? TRUE : FALSE;
                   }),
                   this);
  g_signal_connect(widget, "map-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     static_cast<WebWindow*>(data)->fit_frame();
                     return FALSE;
                   }),
                   this);
  // The view's container claims the focus for a screen reader whenever the view regains it
  // (the window raised, a shortcut's key grab released), after the page's control took it, and
  // the reader handles the window's activation late: it would stand on the window or the
  // container. The page's control takes the focus again, at once and once the reader is
  // through with the activation.
  g_signal_connect_after(view, "focus-in-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                           static_cast<WebWindow*>(data)->refocus_page();
                           return FALSE;
                         }),
                         this);
  g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* w = static_cast<WebWindow*>(data);
                     w->host_.forget(*w);
                   }),
                   this);
}

void WebWindow::fit_frame() {
  if (frame_fitted_ || window_ == nullptr) {
    return;
  }
  frame_fitted_ = true;
#ifdef GDK_WINDOWING_X11
  // The frame an X11 window manager draws around the window is known once it is mapped; on
  // Wayland a window learns neither its frame nor its place.
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  if (gdk_window == nullptr || !GDK_IS_X11_WINDOW(gdk_window)) {
    return;
  }
  auto area = work_area(window_);
  if (!area) {
    return;
  }
  GdkRectangle outer{};
  gdk_window_get_frame_extents(gdk_window, &outer);
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  const Size frame{std::max(0, outer.width - width), std::max(0, outer.height - height)};
  const Size fitted = opening_size(asked_, minimum_, size_of(area), frame);
  if (fitted.width < width || fitted.height < height) {
    gtk_window_resize(GTK_WINDOW(window_), std::min(width, fitted.width),
                      std::min(height, fitted.height));
  }
  // Then the frame is moved inside the work area where it overflows.
  const int outer_width = std::min(width, fitted.width) + frame.width;
  const int outer_height = std::min(height, fitted.height) + frame.height;
  const int x = std::max(area->x, std::min(outer.x, area->x + area->width - outer_width));
  const int y = std::max(area->y, std::min(outer.y, area->y + area->height - outer_height));
  if (x != outer.x || y != outer.y) {
    gtk_window_move(GTK_WINDOW(window_), x, y);
  }
#endif
}

bool WebWindow::dispatch(WindowEvent::Kind kind) {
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

void WebWindow::present(bool focused) {
  if (window_ == nullptr) {
    return;
  }
  if (focused) {
    gtk_window_present(GTK_WINDOW(window_));
  } else {
    gtk_widget_show(window_);
  }
}

void WebWindow::refocus_page() {
  refocus_now();
  if (refocus_timer_ != 0) {
    g_source_remove(refocus_timer_);
  }
  struct Later {
    std::weak_ptr<WebWindow> window;
  };
  refocus_timer_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, kRefocusAgainMs,
      +[](gpointer data) -> gboolean {
        auto window = static_cast<Later*>(data)->window.lock();
        if (window) {
          window->refocus_timer_ = 0;
          window->refocus_now();
        }
        return G_SOURCE_REMOVE;
      },
      new Later{weak_from_this()}, +[](gpointer data) { delete static_cast<Later*>(data); });
}

void WebWindow::reactivate_for_reader() {
  // Orca 43 takes a dialog of the page holding the focus for its active window and keeps it
  // once the dialog is gone, with no browse key working until a window activates. This window
  // is the active one: its accessible says so again.
  if (window_ != nullptr && gtk_window_is_active(GTK_WINDOW(window_))) {
    g_signal_emit_by_name(gtk_widget_get_accessible(window_), "activate");
  }
}

void WebWindow::refocus_now() {
  GVariantBuilder none;
  g_variant_builder_init(&none, G_VARIANT_TYPE_VARDICT);
  call_page(kRefocusBody, g_variant_builder_end(&none));
}

void WebWindow::call_page(std::string_view body, GVariant* arguments) {
  // The call does not sink a floating GVariant: without this the payload would leak.
  g_variant_ref_sink(arguments);
  if (view_ != nullptr) {
    webkit_web_view_call_async_javascript_function(view_, body.data(),
                                                   static_cast<gssize>(body.size()), arguments,
                                                   nullptr, nullptr, nullptr, &called, nullptr);
  }
  g_variant_unref(arguments);
}

} // namespace vantoli::shell::gtk
