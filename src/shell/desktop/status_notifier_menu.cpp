/*
 * Serves the tray item's menu on the session bus. register_dbus_menu publishes one object at
 * menu_path, and GDBus sends each of its method and property calls to menu_method or menu_property
 * with the DbusMenu as user data. Layout and property requests are answered from the menu's
 * entries through menu_layout and menu_node_properties. Event and EventGroup end in
 * DbusMenu::event, which maps a dbusmenu id back to the caller's item id and calls on_item for
 * "clicked". Every call reads entries, ids and revision as they are at that moment, so the two
 * vectors must stay in the same order and alive while the object is registered.
 */
#include "shell/desktop/status_notifier_menu.hpp"

#include <string_view>
#include <utility>

namespace vantoli::shell::desktop {

namespace {

// register_dbus_menu parses this once and publishes only interfaces[0], so the dbusmenu interface
// must stay the first node here. Each method name must also match a branch of menu_method, which
// answers any other name with UNKNOWN_METHOD.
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

// The "&s" format borrows pointers into `array`, so each string is copied before the caller unrefs
// it. An empty array gives an empty vector, which menu_node_properties reads as "every property".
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

// The four read-only properties have fixed values. Any other name sets UNKNOWN_PROPERTY and
// returns null, and GDBus sends that error as the reply.
GVariant* menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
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

void menu_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* menu = static_cast<DbusMenu*>(data);
  std::string_view name(method);
  if (name == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = 0;
    GVariant* names = nullptr;
    // "@as" hands back a new reference to the name array, so it is unreffed once strings_of has
    // copied it.
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    GVariant* layout = menu_layout(menu->entries, menu->revision, parent, depth, strings_of(names));
    g_variant_unref(names);
    // menu_layout returns null only when the parent is neither the root nor an existing item. For
    // example, parent 5 with three entries gets INVALID_ARGS.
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
      // Unknown ids are skipped, not reported. With two entries, ids [0, 1, 7] give properties for
      // 0 and 1 only.
      if (id == menu_root_id || menu_index(id, menu->entries.size())) {
        g_variant_builder_add(&out, "(i@a{sv})", id,
                              menu_node_properties(menu->entries, id, wanted));
      }
    }
    g_variant_unref(ids);
    g_variant_unref(names);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
  } else if (name == "GetProperty") {
    gint32 id = 0;
    const gchar* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    // The node's properties are built for this one name. ref_sink takes the floating result so
    // that the lookup and the unref that follow are balanced. The lookup yields null for an
    // unknown id or for a property the item lacks, such as "icon-data" on an entry without a png.
    GVariant* all = menu_node_properties(menu->entries, id, {property});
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
    // The event name is copied because "&s" points into `parameters`, which the reply below may
    // release together with the invocation.
    std::string event_id(event);
    g_variant_unref(payload);
    // Answered first: the handler may quit the program.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    menu->event(id, event_id.c_str());
  } else if (name == "EventGroup") {
    GVariantIter* events = nullptr;
    // The "v" payload of each event is a new reference and is unreffed in the loop. Event names
    // are copied into `taken` for the same reason as in Event.
    g_variant_get(parameters, "(a(isvu))", &events);
    std::vector<std::pair<gint32, std::string>> taken;
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const gchar* event = nullptr;
    GVariant* payload = nullptr;
    guint32 time = 0;
    // Events on unknown ids go into idErrors, and the valid ones wait until after the reply,
    // because a handler may quit the program.
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, &payload, &time)) {
      if (menu_index(id, menu->entries.size())) {
        taken.emplace_back(id, event);
      } else {
        g_variant_builder_add(&errors, "i", id);
      }
      g_variant_unref(payload);
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
    // The events run in the order the host sent them.
    for (const auto& [menu_id, event_id] : taken) {
      menu->event(menu_id, event_id.c_str());
    }
  } else if (name == "AboutToShow") {
    // The layout is never rebuilt when a menu opens, so this is always false. The group form
    // returns two empty arrays, meaning no update needed and no id errors, even for unknown ids.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (name == "AboutToShowGroup") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", method);
  }
}

} // namespace

// The index comes from ids.size(), so dbusmenu id 2 with "clicked" calls on_item(ids[1]). The
// root, ids out of range, other event names and an empty on_item are ignored.
void DbusMenu::event(std::int32_t menu_id, const char* event_id) {
  auto index = menu_index(menu_id, ids.size());
  if (index && std::string_view(event_id) == "clicked" && on_item) {
    on_item(ids[*index]);
  }
}

guint register_dbus_menu(GDBusConnection* bus, DbusMenu* menu, GError** error) {
  // The vtable and the parsed node info are function statics: they are built on the first call,
  // shared by every registration and never freed. No free function is given, so the registration
  // does not own `menu`.
  static const GDBusInterfaceVTable vtable{&menu_method, &menu_property, nullptr, {}};
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(menu_xml, nullptr);
  return g_dbus_connection_register_object(bus, menu_path, info->interfaces[0], &vtable, menu,
                                           nullptr, error);
}

} // namespace vantoli::shell::desktop
