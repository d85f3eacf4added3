/*
 * Publishes a StatusNotifierItem and its dbusmenu on the session bus, registers it with the
 * StatusNotifierWatcher, and tells whether a watcher with a registered host is present. build
 * checks the spec on the main thread, encodes menu icons as PNG and exports the item object and
 * the menu. It then watches the watcher's name, so registration happens whenever a watcher
 * appears. The Item sits in a shared_ptr behind mutex_; set_icon and set_tooltip check on the
 * calling thread and post the change to the main thread, then signal NewIcon or NewToolTip so
 * hosts read the property again.
 */
#include "shell/desktop/status_notifier.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <mutex>
#include <utility>
#include <vector>

#include "shell/core/activation_token.hpp"
#include "shell/desktop/gtk_tray.hpp"
#include "shell/desktop/status_notifier_menu.hpp"
#include "shell/desktop/status_notifier_rules.hpp"

namespace vantoli::shell::desktop {

namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* item_path = "/StatusNotifierItem";
// A watcher that does not answer within this is taken as absent.
constexpr int watcher_timeout_ms = 1000;

// Introspection data for the exported interface. build registers its first interface, so every
// property named here must be answered in item_property and every method is dispatched to
// item_method.
constexpr const char* item_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

std::unexpected<std::string> failure(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

GDBusConnection* session_bus() {
  // The process's shared connection (the one GApplication uses); null without a bus.
  return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

// Wraps the RGBA bytes as an 8-bit pixbuf with alpha and four bytes per pixel per row, so 16x16
// gives a stride of 64. The pixbuf keeps its own reference to the bytes, so ours is dropped at
// once; an empty result means saving failed. Its caller in build runs check_icon first.
std::vector<std::uint8_t> encode_png(const Icon& icon) {
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  g_bytes_unref(bytes);
  gchar* buffer = nullptr;
  gsize size = 0;
  std::vector<std::uint8_t> png;
  if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr) != FALSE) {
    png.assign(buffer, buffer + size);
  }
  g_free(buffer);
  g_object_unref(pixbuf);
  return png;
}

// An empty icon gives an empty array; any other icon gives one entry of width, height and the
// ARGB32 bytes in network order that argb32_network_order produces.
GVariant* pixmaps(const Icon& icon) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  if (!icon.rgba.empty()) {
    auto argb = argb32_network_order(icon);
    g_variant_builder_add(
        &builder, "(ii@ay)", static_cast<gint32>(icon.width), static_cast<gint32>(icon.height),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
  }
  return g_variant_builder_end(&builder);
}

} // namespace

// Reads the watcher's IsStatusNotifierHostRegistered property without auto-starting the watcher.
// No bus, no watcher, a timeout, an error or a value that is not a boolean all count as absent.
bool status_notifier_host_present() {
  GDBusConnection* bus = session_bus();
  if (bus == nullptr) {
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, watcher_timeout_ms, nullptr, nullptr);
  // The connection reference is released as soon as the call returns; the reply does not need it.
  g_object_unref(bus);
  if (reply == nullptr) {
    return false;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  bool present =
      g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value) != FALSE;
  g_variant_unref(value);
  g_variant_unref(reply);
  return present;
}

// The published item, held in a shared_ptr so that tasks posted to the main thread can keep only
// weak pointers to it.
struct StatusNotifierTray::Item {
  GDBusConnection* bus = nullptr;
  guint item_object = 0;
  guint menu_object = 0;
  guint watch = 0;

  // Written once by build, before the item is published.
  std::string id;
  // Holds the entries, the ids in the same order, and the on_item callback; register_dbus_menu
  // serves it from this address.
  DbusMenu menu;
  std::function<void(const TrayEvent&)> on_event;

  // Main thread only.
  Icon icon;
  std::string tooltip;
  bool is_menu = false;

  // Stops the name watch and unregisters both objects, whose callbacks point at this Item, before
  // dropping the bus reference.
  ~Item() {
    if (watch != 0) {
      g_bus_unwatch_name(watch);
    }
    if (bus != nullptr) {
      if (item_object != 0) {
        g_dbus_connection_unregister_object(bus, item_object);
      }
      if (menu_object != 0) {
        g_dbus_connection_unregister_object(bus, menu_object);
      }
      g_object_unref(bus);
    }
  }

  // Emitted as a broadcast from our connection, with no destination.
  void emit(const char* interface, const char* path, const char* signal, GVariant* args) {
    g_dbus_connection_emit_signal(bus, nullptr, path, interface, signal, args, nullptr);
  }

  // Activate and SecondaryActivate each arrive as one call, so each becomes a Down event and then
  // an Up event; nothing is sent when no on_event was given.
  void click(MouseButton button) {
    if (!on_event) {
      return;
    }
    // The host reports a whole click: the press, then the release that counts.
    for (ButtonState state : {ButtonState::Down, ButtonState::Up}) {
      TrayEvent event;
      event.kind = TrayEventKind::Click;
      event.button = button;
      event.state = state;
      on_event(event);
    }
  }

  // The name-appeared callback of the watch: it runs at once if the watcher is already present and
  // again each time it reappears.
  static void register_with(GDBusConnection* connection, const gchar*, const gchar*,
                            gpointer data) {
    auto* item = static_cast<Item*>(data);
    const gchar* unique = g_dbus_connection_get_unique_name(connection);
    if (unique == nullptr) {
      return;
    }
    // The host finds the item at /StatusNotifierItem of our unique name. A refusal leaves no
    // icon until the next watcher: nothing else to do.
    g_dbus_connection_call(item->bus, watcher_name, watcher_path, watcher_name,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", unique), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
  }

  // Runs in the main context that build registered from, which is why icon and tooltip are read
  // without the mutex. Name-based icons are empty strings, so hosts draw the pixmaps, and the
  // overlay and attention pixmaps are always empty.
  static GVariant* item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* name, GError** error, gpointer data) {
    auto* item = static_cast<Item*>(data);
    std::string_view property(name);
    if (property == "Category") {
      return g_variant_new_string("ApplicationStatus");
    }
    if (property == "Id") {
      return g_variant_new_string(item->id.c_str());
    }
    if (property == "Title") {
      return g_variant_new_string(g_get_application_name());
    }
    if (property == "Status") {
      return g_variant_new_string("Active");
    }
    if (property == "WindowId") {
      return g_variant_new_int32(0);
    }
    if (property == "IconName" || property == "OverlayIconName" ||
        property == "AttentionIconName" || property == "AttentionMovieName" ||
        property == "IconThemePath") {
      return g_variant_new_string("");
    }
    if (property == "IconPixmap") {
      return pixmaps(item->icon);
    }
    if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") {
      return pixmaps(Icon{});
    }
    if (property == "ToolTip") {
      // The tooltip structure is icon name, pixmaps, title and description; the text goes in as
      // the title.
      return g_variant_new("(s@a(iiay)ss)", "", pixmaps(Icon{}), item->tooltip.c_str(), "");
    }
    if (property == "ItemIsMenu") {
      // When true, hosts show the menu on a primary click instead of calling Activate.
      return g_variant_new_boolean(item->is_menu);
    }
    if (property == "Menu") {
      return g_variant_new_object_path(menu_path);
    }
    // Any name not handled above is answered with an unknown-property error.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return nullptr;
  }

  static void item_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer data) {
    auto* item = static_cast<Item*>(data);
    std::string_view name(method);
    // Every method gets an empty reply before any event handler runs, so the host is not kept
    // waiting; methods handled by nothing below, such as Scroll, also succeed.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (name == "ProvideXdgActivationToken") {
      // Sent by hosts just before Activate, so that the window may come forward.
      const gchar* token = nullptr;
      g_variant_get(parameters, "(&s)", &token);
      offer_activation_token(token);
    } else if (name == "Activate") {
      item->click(MouseButton::Left);
    } else if (name == "SecondaryActivate") {
      item->click(MouseButton::Middle);
    }
    // ContextMenu: the host shows the menu itself from the dbusmenu; Scroll: nothing.
  }
};

StatusNotifierTray::StatusNotifierTray(MainThread& main) : main_(main) {}

StatusNotifierTray::~StatusNotifierTray() = default;

std::expected<void, std::string> StatusNotifierTray::build(TraySpec spec) {
  if (!main_.is_current()) {
    return failure("the tray is built on the main thread");
  }
  // One item per tray: an empty id is refused, and so is any further build once an item exists,
  // whatever its id.
  if (spec.id.empty() || current()) {
    return failure("a tray with this identifier exists already");
  }
  if (auto checked = check_icon(spec.icon); !checked) {
    return checked;
  }
  auto item = std::make_shared<Item>();
  // Entries are checked and encoded before anything is published, so a bad menu icon returns with
  // nothing on the bus.
  for (auto& entry : spec.menu) {
    MenuEntry menu_entry{entry.text, entry.enabled, {}};
    if (entry.icon) {
      if (auto checked = check_icon(*entry.icon); !checked) {
        return checked;
      }
      menu_entry.png = encode_png(*entry.icon);
      if (menu_entry.png.empty()) {
        return failure("a menu icon cannot be encoded");
      }
    }
    item->menu.entries.push_back(std::move(menu_entry));
    // ids stays index-aligned with entries, so a menu entry's position leads back to the caller's
    // id.
    item->menu.ids.push_back(entry.id);
  }
  item->bus = session_bus();
  if (item->bus == nullptr) {
    return failure("no session bus");
  }
  item->id = spec.id;
  item->icon = std::move(spec.icon);
  item->tooltip = std::move(spec.tooltip);
  item->menu.on_item = std::move(spec.on_menu_item);
  item->on_event = std::move(spec.on_event);
  item->is_menu = spec.menu_on_left_click;

  // The vtable and the parsed XML are made once and shared by every build; the Item's address is
  // the registration's user data.
  static const GDBusInterfaceVTable item_vtable{
      &Item::item_method, &Item::item_property, nullptr, {}};
  static GDBusNodeInfo* item_info = g_dbus_node_info_new_for_xml(item_xml, nullptr);
  GError* error = nullptr;
  item->item_object = g_dbus_connection_register_object(
      item->bus, item_path, item_info->interfaces[0], &item_vtable, item.get(), nullptr, &error);
  if (item->item_object != 0) {
    // The menu is registered only if the item was. error is set by whichever registration failed,
    // and the Item going out of scope unregisters whatever was registered.
    item->menu_object = register_dbus_menu(item->bus, &item->menu, &error);
  }
  if (error != nullptr) {
    std::string message = error->message;
    g_error_free(error);
    return failure("the tray item cannot be published: " + message);
  }
  // Registers now when a watcher runs, and again whenever one comes back.
  item->watch =
      g_bus_watch_name_on_connection(item->bus, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     &Item::register_with, nullptr, item.get(), nullptr);
  // item_ is set last and under the lock, so current() on another thread sees either no item or
  // one that is fully published.
  std::lock_guard lock(mutex_);
  item_ = std::move(item);
  return {};
}

// Returns a copy of the pointer, so the Item stays alive while a caller on another thread uses it.
std::shared_ptr<StatusNotifierTray::Item> StatusNotifierTray::current() const {
  std::lock_guard lock(mutex_);
  return item_;
}

bool StatusNotifierTray::exists(std::string_view id) const {
  auto item = current();
  return item && item->id == id;
}

std::expected<void, std::string> StatusNotifierTray::set_icon(std::string_view id, Icon icon) {
  if (!exists(id)) {
    return failure("no tray with this identifier");
  }
  if (auto checked = check_icon(icon); !checked) {
    return checked;
  }
  // The icon is checked on the caller's thread, so an error returns at once. The Item is captured
  // weakly, so if the tray is gone when the task runs, the change is dropped.
  main_.post([weak = std::weak_ptr<Item>(current()), icon = std::move(icon)]() mutable {
    if (auto item = weak.lock()) {
      item->icon = std::move(icon);
      item->emit(item_interface, item_path, "NewIcon", nullptr);
    }
  });
  return {};
}

std::expected<void, std::string> StatusNotifierTray::set_tooltip(std::string_view id,
                                                                 std::string tooltip) {
  if (!exists(id)) {
    return failure("no tray with this identifier");
  }
  // The tooltip goes into a D-Bus string, which must be valid UTF-8; it is checked before posting
  // so the caller gets the error.
  if (!g_utf8_validate(tooltip.data(), static_cast<gssize>(tooltip.size()), nullptr)) {
    return failure("the tooltip is not valid UTF-8");
  }
  main_.post([weak = std::weak_ptr<Item>(current()), tooltip = std::move(tooltip)]() mutable {
    if (auto item = weak.lock()) {
      item->tooltip = std::move(tooltip);
      item->emit(item_interface, item_path, "NewToolTip", nullptr);
    }
  });
  return {};
}

std::expected<Icon, std::string> StatusNotifierTray::decode_png(std::span<const std::uint8_t> png) {
  return decode_png_icon(png);
}

} // namespace vantoli::shell::desktop
