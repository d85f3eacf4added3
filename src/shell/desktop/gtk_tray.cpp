/*
 * Shows system tray icons with GtkStatusIcon on X11 and turns their clicks and menu choices into
 * callbacks. build runs on the main thread: it checks the icons and the presence of a tray host,
 * makes the menu and the status icon, and files an Entry under the tray's id. The id set has its
 * own mutex, so exists() can run on any thread. set_icon and set_tooltip check their input on the
 * calling thread, then post the change to the main thread, where it is applied to the entries map.
 * Icons are packed 8-bit RGBA, checked by check_icon and produced from PNG by decode_png_icon.
 */
#include "shell/desktop/gtk_tray.hpp"

#include <cstring>

#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace vantoli::shell::desktop {

namespace {

// The largest width or height accepted for an icon, in pixels, both when checked and after
// decoding.
constexpr std::uint32_t max_icon_side = 1024;

std::unexpected<std::string> failure(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

// g_bytes_new copies the pixels and the pixbuf keeps its own reference to them, so ours is dropped
// at once. Rows are packed, so the stride is width times four.
GdkPixbuf* pixbuf_from_icon(const Icon& icon) {
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

// Names the icon's window (its WM_CLASS) in place. gtk_status_icon_set_name would unrealize
// and show again a tray icon that is already embedded, which unbalances GDK's freeze count
// (Gdk-CRITICAL in gdk_window_thaw_toplevel_updates when the host maps it).
void name_icon_window(GtkStatusIcon* icon, const std::string& name) {
  GdkDisplay* display = gdk_display_get_default();
  guint32 xid = gtk_status_icon_get_x11_window_id(icon);
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display) || xid == 0) {
    return;
  }
  // XClassHint takes non-const char pointers, so both fields point at local copies of the name.
  std::string instance = name;
  std::string klass = name;
  XClassHint hint{instance.data(), klass.data()};
  XSetClassHint(GDK_DISPLAY_XDISPLAY(display), xid, &hint);
}

} // namespace

std::expected<void, std::string> check_icon(const Icon& icon) {
  // Example: a 16 by 16 icon needs exactly 1024 bytes. A side of 0 or over 1024 is refused.
  if (icon.width == 0 || icon.height == 0 || icon.width > max_icon_side ||
      icon.height > max_icon_side) {
    return failure("icon size out of range");
  }
  if (icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return failure("icon pixels do not match its size");
  }
  return {};
}

std::expected<Icon, std::string> decode_png_icon(std::span<const std::uint8_t> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) {
    return failure("no PNG decoder");
  }
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) != FALSE;
  // Closed in every case, so the loader never complains of an unfinished image.
  ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) != FALSE && ok;
  std::string message = error != nullptr ? error->message : "not a PNG image";
  g_clear_error(&error);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf == nullptr) {
    g_object_unref(loader);
    return failure("cannot decode the icon: " + message);
  }
  // Returns a new pixbuf with an alpha channel added when the image has none, so every pixel has
  // four bytes. The loader, which owns the decoded pixbuf, can then be released.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  g_object_unref(loader);
  if (rgba == nullptr || gdk_pixbuf_get_bits_per_sample(rgba) != 8) {
    if (rgba != nullptr) {
      g_object_unref(rgba);
    }
    return failure("unsupported icon format");
  }
  Icon icon;
  icon.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
  icon.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
  if (icon.width > max_icon_side || icon.height > max_icon_side) {
    g_object_unref(rgba);
    return failure("icon size out of range");
  }
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  // Rows are copied one at a time because the pixbuf's row stride may be wider than width times
  // four; the copy is packed.
  auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba));
  std::size_t row = static_cast<std::size_t>(icon.width) * 4;
  icon.rgba.resize(row * icon.height);
  for (std::uint32_t y = 0; y < icon.height; ++y) {
    std::memcpy(icon.rgba.data() + y * row, pixels + y * stride, row);
  }
  g_object_unref(rgba);
  return icon;
}

bool tray_host_present() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
    return false;
  }
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  GdkScreen* screen = gdk_display_get_default_screen(display);
  // An owner of this screen's _NET_SYSTEM_TRAY_S<n> selection (for example _NET_SYSTEM_TRAY_S0) is
  // a running tray host. A non-X11 display counts as having none.
  std::string name =
      "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
  Atom selection = XInternAtom(xdisplay, name.c_str(), False);
  return XGetSelectionOwner(xdisplay, selection) != None;
}

// One built tray: its status icon, its optional menu and its callbacks. It holds a reference to
// each GTK object and is the data pointer of every signal it connects.
struct GtkTray::Entry {
  std::string id;
  GtkStatusIcon* status_icon = nullptr;
  GtkWidget* menu = nullptr;
  bool menu_on_left_click = false;
  std::function<void(const std::string&)> on_menu_item;
  std::function<void(const TrayEvent&)> on_event;
  // The release that ends a double click is not a click of its own.
  bool in_double_click = false;

  // The menu was sunk when it was made, so destroying it is followed by dropping that reference.
  // Handlers are disconnected before the icon's reference goes, so no signal reaches a freed
  // entry.
  ~Entry() {
    if (menu != nullptr) {
      gtk_widget_destroy(menu);
      g_object_unref(menu);
    }
    if (status_icon != nullptr) {
      g_signal_handlers_disconnect_by_data(status_icon, this);
      gtk_status_icon_set_visible(status_icon, FALSE);
      g_object_unref(status_icon);
    }
  }

  void report(TrayEventKind kind, guint button, ButtonState state) {
    // Only buttons 1 to 3 are reported: 1 as Left, 3 as Right, 2 as Middle.
    if (!on_event || button < 1 || button > 3) {
      return;
    }
    TrayEvent event;
    event.kind = kind;
    event.button =
        button == 1 ? MouseButton::Left : (button == 3 ? MouseButton::Right : MouseButton::Middle);
    event.state = state;
    on_event(event);
  }

  void popup(guint button, guint32 time) {
    if (menu == nullptr) {
      return;
    }
    gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, gtk_status_icon_position_menu, status_icon,
                   button, time);
  }

  static gboolean on_press(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    if (event->type == GDK_BUTTON_PRESS) {
      entry->in_double_click = false;
      entry->report(TrayEventKind::Click, event->button, ButtonState::Down);
      // The right button always opens the menu; the left one only when the spec asks for it.
      if (event->button == 3 || (event->button == 1 && entry->menu_on_left_click)) {
        entry->popup(event->button, event->time);
      }
    } else if (event->type == GDK_2BUTTON_PRESS) {
      // The release that follows is swallowed by on_release.
      entry->in_double_click = true;
      entry->report(TrayEventKind::DoubleClick, event->button, ButtonState::Down);
    }
    // The menu is opened here; the icon's own handlers have nothing left to do.
    return TRUE;
  }

  static gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    if (entry->in_double_click) {
      entry->in_double_click = false;
      return TRUE;
    }
    entry->report(TrayEventKind::Click, event->button, ButtonState::Up);
    return TRUE;
  }

  static void on_item(GtkMenuItem* item, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    // The id was stored as object data in build and is freed together with the item.
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "vantoli-id"));
    if (id != nullptr && entry->on_menu_item) {
      entry->on_menu_item(id);
    }
  }
};

GtkTray::GtkTray(MainThread& main) : main_(main), self_(std::make_shared<GtkTray*>(this)) {}

// Nulls the shared pointer before clearing the entries, so a task still queued does nothing;
// clearing then frees each entry's GTK objects.
GtkTray::~GtkTray() {
  *self_ = nullptr;
  entries_.clear();
}

std::expected<void, std::string> GtkTray::build(TraySpec spec) {
  // Everything below uses GTK, so a call from another thread is refused rather than posted.
  if (!main_.is_current()) {
    return failure("the tray is built on the main thread");
  }
  if (spec.id.empty() || exists(spec.id)) {
    return failure("a tray with this identifier exists already");
  }
  if (auto checked = check_icon(spec.icon); !checked) {
    return checked;
  }
  for (const auto& item : spec.menu) {
    if (item.icon) {
      if (auto checked = check_icon(*item.icon); !checked) {
        return checked;
      }
    }
  }
  // This is the last check, and it comes before any GTK object is made, so every failure up to
  // here leaves nothing behind.
  if (!tray_host_present()) {
    return failure("no notification area on this desktop");
  }

  auto entry = std::make_unique<Entry>();
  entry->id = spec.id;
  entry->menu_on_left_click = spec.menu_on_left_click;
  entry->on_menu_item = std::move(spec.on_menu_item);
  entry->on_event = std::move(spec.on_event);

  if (!spec.menu.empty()) {
    entry->menu = gtk_menu_new();
    // The menu's floating reference is sunk so the entry owns it; the entry's destructor drops it.
    g_object_ref_sink(entry->menu);
    for (const auto& item : spec.menu) {
      GtkWidget* menu_item = gtk_menu_item_new();
      GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
      if (item.icon) {
        GdkPixbuf* pixbuf = pixbuf_from_icon(*item.icon);
        gtk_container_add(GTK_CONTAINER(box), gtk_image_new_from_pixbuf(pixbuf));
        g_object_unref(pixbuf);
      }
      GtkWidget* label = gtk_label_new(item.text.c_str());
      gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
      gtk_container_add(GTK_CONTAINER(box), label);
      gtk_container_add(GTK_CONTAINER(menu_item), box);
      gtk_widget_set_sensitive(menu_item, item.enabled);
      g_object_set_data_full(G_OBJECT(menu_item), "vantoli-id", g_strdup(item.id.c_str()), g_free);
      // The raw entry pointer stays valid: the entry lives on the heap and only its unique_ptr
      // moves into entries_.
      g_signal_connect(menu_item, "activate", G_CALLBACK(&Entry::on_item), entry.get());
      gtk_menu_shell_append(GTK_MENU_SHELL(entry->menu), menu_item);
    }
    gtk_widget_show_all(entry->menu);
  }

  GdkPixbuf* pixbuf = pixbuf_from_icon(spec.icon);
  entry->status_icon = gtk_status_icon_new_from_pixbuf(pixbuf);
  g_object_unref(pixbuf);
  // Returning here frees the entry and its menu through the entry's destructor.
  if (entry->status_icon == nullptr) {
    return failure("the tray icon was not made");
  }
  name_icon_window(entry->status_icon, spec.id);
  gtk_status_icon_set_title(entry->status_icon, spec.tooltip.c_str());
  gtk_status_icon_set_tooltip_text(entry->status_icon, spec.tooltip.c_str());
  g_signal_connect(entry->status_icon, "button-press-event", G_CALLBACK(&Entry::on_press),
                   entry.get());
  g_signal_connect(entry->status_icon, "button-release-event", G_CALLBACK(&Entry::on_release),
                   entry.get());
  gtk_status_icon_set_visible(entry->status_icon, TRUE);

  {
    // The id goes in under the mutex so that exists() on another thread sees it.
    std::lock_guard lock(ids_mutex_);
    ids_.insert(spec.id);
  }
  entries_.emplace(spec.id, std::move(entry));
  return {};
}

bool GtkTray::exists(std::string_view id) const {
  std::lock_guard lock(ids_mutex_);
  return ids_.find(id) != ids_.end();
}

std::expected<void, std::string> GtkTray::set_icon(std::string_view id, Icon icon) {
  // Checked on the calling thread; the change itself runs later, on the main thread.
  if (!exists(id)) {
    return failure("no tray with this identifier");
  }
  if (auto checked = check_icon(icon); !checked) {
    return checked;
  }
  post_to_entry(id, [icon = std::move(icon)](Entry& entry) {
    GdkPixbuf* pixbuf = pixbuf_from_icon(icon);
    gtk_status_icon_set_from_pixbuf(entry.status_icon, pixbuf);
    g_object_unref(pixbuf);
  });
  return {};
}

std::expected<void, std::string> GtkTray::set_tooltip(std::string_view id, std::string tooltip) {
  if (!exists(id)) {
    return failure("no tray with this identifier");
  }
  // GTK takes UTF-8 text, so an invalid tooltip is refused before anything is posted.
  if (!g_utf8_validate(tooltip.data(), static_cast<gssize>(tooltip.size()), nullptr)) {
    return failure("the tooltip is not valid UTF-8");
  }
  post_to_entry(id, [tooltip = std::move(tooltip)](Entry& entry) {
    gtk_status_icon_set_tooltip_text(entry.status_icon, tooltip.c_str());
    gtk_status_icon_set_title(entry.status_icon, tooltip.c_str());
  });
  return {};
}

// The task keeps only a weak reference and a copy of the id. If the tray is gone, or no entry has
// this id, the change is dropped.
void GtkTray::post_to_entry(std::string_view id, std::function<void(Entry&)> change) {
  main_.post(
      [self = std::weak_ptr<GtkTray*>(self_), id = std::string(id), change = std::move(change)] {
        auto tray = self.lock();
        if (!tray || *tray == nullptr) {
          return;
        }
        auto it = (*tray)->entries_.find(id);
        if (it != (*tray)->entries_.end()) {
          change(*it->second);
        }
      });
}

std::expected<Icon, std::string> GtkTray::decode_png(std::span<const std::uint8_t> png) {
  return decode_png_icon(png);
}

} // namespace vantoli::shell::desktop
