#include "shell/desktop/status_notifier.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <mutex>
#include <utility>
#include <vector>

#include "shell/core/activation_token.hpp"
#include "shell/desktop/gtk_tray.hpp"
#include "shell/desktop/status_notifier_rules.hpp"

namespace vantoli::shell::desktop {

namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_interface = "com.canonical.dbusmenu";
constexpr const char* menu_path = "/MenuBar";
// A watcher that does not answer within this is taken as absent.
constexpr int watcher_timeout_ms = 1000;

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

constexpr const char* menu_xml = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg name="revision" type="u"/>
      <arg name="parent" type="i"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg name="id" type="i"/>
      <arg name="timestamp" type="u"/>
    </signal>
  </interface>
</node>)xml";

std::unexpected<std::string> failure(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

GDBusConnection* session_bus() {
  // The process's shared connection (the one GApplication uses); null without a bus.
  return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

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

std::vector<std::string> strings_of(GVariant* array) {
  std::vector<std::string> out;
  GVariantIter iter;
  const gchar* text = nullptr;
  g_variant_iter_init(&iter, array);
  while (g_variant_iter_next(&iter, "&s", &text)) {
    out.emplace_back(text);
  }
  return out;
}

} // namespace

bool status_notifier_host_present() {
  GDBusConnection* bus = session_bus();
  if (bus == nullptr) {
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, watcher_timeout_ms, nullptr, nullptr);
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

struct StatusNotifierTray::Item {
  GDBusConnection* bus = nullptr;
  guint item_object = 0;
  guint menu_object = 0;
  guint watch = 0;

  // Written once by build, before the item is published.
  std::string id;
  std::vector<std::string> menu_ids;
  std::vector<MenuEntry> menu;
  std::function<void(const std::string&)> on_menu_item;
  std::function<void(const TrayEvent&)> on_event;

  // Main thread only.
  Icon icon;
  std::string tooltip;
  std::uint32_t revision = 1;
  bool is_menu = false;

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

  void emit(const char* interface, const char* path, const char* signal, GVariant* args) {
    g_dbus_connection_emit_signal(bus, nullptr, path, interface, signal, args, nullptr);
  }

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

  void menu_event(std::int32_t menu_id, const char* event_id) {
    auto index = menu_index(menu_id, menu_ids.size());
    if (index && std::string_view(event_id) == "clicked" && on_menu_item) {
      on_menu_item(menu_ids[*index]);
    }
  }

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
      return g_variant_new("(s@a(iiay)ss)", "", pixmaps(Icon{}), item->tooltip.c_str(), "");
    }
    if (property == "ItemIsMenu") {
      return g_variant_new_boolean(item->is_menu);
    }
    if (property == "Menu") {
      return g_variant_new_object_path(menu_path);
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return nullptr;
  }

  static void item_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer data) {
    auto* item = static_cast<Item*>(data);
    std::string_view name(method);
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

  static GVariant* menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* name, GError** error, gpointer) {
    std::string_view property(name);
    if (property == "Version") {
      return g_variant_new_uint32(3);
    }
    if (property == "TextDirection") {
      return g_variant_new_string("ltr");
    }
    if (property == "Status") {
      return g_variant_new_string("normal");
    }
    if (property == "IconThemePath") {
      return g_variant_new_strv(nullptr, 0);
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return nullptr;
  }

  static void menu_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer data) {
    auto* item = static_cast<Item*>(data);
    std::string_view name(method);
    if (name == "GetLayout") {
      gint32 parent = 0;
      gint32 depth = 0;
      GVariant* names = nullptr;
      g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
      GVariant* layout = menu_layout(item->menu, item->revision, parent, depth, strings_of(names));
      g_variant_unref(names);
      if (layout == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "no menu item %d", parent);
      } else {
        g_dbus_method_invocation_return_value(invocation, layout);
      }
    } else if (name == "GetGroupProperties") {
      GVariant* ids = nullptr;
      GVariant* names = nullptr;
      g_variant_get(parameters, "(@ai@as)", &ids, &names);
      auto wanted = strings_of(names);
      GVariantBuilder out;
      g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
      GVariantIter iter;
      gint32 id = 0;
      g_variant_iter_init(&iter, ids);
      while (g_variant_iter_next(&iter, "i", &id)) {
        if (id == menu_root_id || menu_index(id, item->menu.size())) {
          g_variant_builder_add(&out, "(i@a{sv})", id,
                                menu_node_properties(item->menu, id, wanted));
        }
      }
      g_variant_unref(ids);
      g_variant_unref(names);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
    } else if (name == "GetProperty") {
      gint32 id = 0;
      const gchar* property = nullptr;
      g_variant_get(parameters, "(i&s)", &id, &property);
      GVariant* all = menu_node_properties(item->menu, id, {property});
      g_variant_ref_sink(all);
      GVariant* value = g_variant_lookup_value(all, property, nullptr);
      g_variant_unref(all);
      if (value == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "no property %s of item %d", property, id);
      } else {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        g_variant_unref(value);
      }
    } else if (name == "Event") {
      gint32 id = 0;
      const gchar* event = nullptr;
      GVariant* payload = nullptr;
      guint32 time = 0;
      g_variant_get(parameters, "(i&svu)", &id, &event, &payload, &time);
      std::string event_id(event);
      g_variant_unref(payload);
      // Answered first: the handler may quit the program.
      g_dbus_method_invocation_return_value(invocation, nullptr);
      item->menu_event(id, event_id.c_str());
    } else if (name == "EventGroup") {
      GVariantIter* events = nullptr;
      g_variant_get(parameters, "(a(isvu))", &events);
      std::vector<std::pair<gint32, std::string>> taken;
      GVariantBuilder errors;
      g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
      gint32 id = 0;
      const gchar* event = nullptr;
      GVariant* payload = nullptr;
      guint32 time = 0;
      while (g_variant_iter_next(events, "(i&svu)", &id, &event, &payload, &time)) {
        if (menu_index(id, item->menu.size())) {
          taken.emplace_back(id, event);
        } else {
          g_variant_builder_add(&errors, "i", id);
        }
        g_variant_unref(payload);
      }
      g_variant_iter_free(events);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
      for (const auto& [menu_id, event_id] : taken) {
        item->menu_event(menu_id, event_id.c_str());
      }
    } else if (name == "AboutToShow") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (name == "AboutToShowGroup") {
      g_dbus_method_invocation_return_value(
          invocation,
          g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                        g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                            "no method %s", method);
    }
  }
};

StatusNotifierTray::StatusNotifierTray(MainThread& main) : main_(main) {}

StatusNotifierTray::~StatusNotifierTray() = default;

std::expected<void, std::string> StatusNotifierTray::build(TraySpec spec) {
  if (!main_.is_current()) {
    return failure("the tray is built on the main thread");
  }
  if (spec.id.empty() || current()) {
    return failure("a tray with this identifier exists already");
  }
  if (auto checked = check_icon(spec.icon); !checked) {
    return checked;
  }
  auto item = std::make_shared<Item>();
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
    item->menu.push_back(std::move(menu_entry));
    item->menu_ids.push_back(entry.id);
  }
  item->bus = session_bus();
  if (item->bus == nullptr) {
    return failure("no session bus");
  }
  item->id = spec.id;
  item->icon = std::move(spec.icon);
  item->tooltip = std::move(spec.tooltip);
  item->on_menu_item = std::move(spec.on_menu_item);
  item->on_event = std::move(spec.on_event);
  item->is_menu = spec.menu_on_left_click;

  static const GDBusInterfaceVTable item_vtable{
      &Item::item_method, &Item::item_property, nullptr, {}};
  static const GDBusInterfaceVTable menu_vtable{
      &Item::menu_method, &Item::menu_property, nullptr, {}};
  static GDBusNodeInfo* item_info = g_dbus_node_info_new_for_xml(item_xml, nullptr);
  static GDBusNodeInfo* menu_info = g_dbus_node_info_new_for_xml(menu_xml, nullptr);
  GError* error = nullptr;
  item->item_object = g_dbus_connection_register_object(
      item->bus, item_path, item_info->interfaces[0], &item_vtable, item.get(), nullptr, &error);
  if (item->item_object != 0) {
    item->menu_object = g_dbus_connection_register_object(
        item->bus, menu_path, menu_info->interfaces[0], &menu_vtable, item.get(), nullptr, &error);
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
  std::lock_guard lock(mutex_);
  item_ = std::move(item);
  return {};
}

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
