/*
 * Binds one global shortcut through the desktop portal's GlobalShortcuts interface, and turns
 * accelerators into the portal's trigger syntax. bind_shortcut checks the thread and the
 * accelerator, takes the session bus and fills a Session, then reads the interface's version
 * property. on_version starts create, whose Response goes to on_created, which starts bind, whose
 * Response goes to on_bound; on_bound checks that the shortcut came back bound, subscribes to
 * Activated and Deactivated and reports success. Each portal call goes through call, which
 * subscribes to the Response on a request path built from the bus name and a fresh token before
 * sending, and done is reached at most once through finish.
 */
#include "shell/desktop/portal_shortcut.hpp"

#include <gio/gio.h>

#include <atomic>
#include <utility>

#include "shell/desktop/shortcut.hpp"

namespace vantoli::shell::desktop {

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* shortcuts_interface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* request_interface = "org.freedesktop.portal.Request";
// The id of the single shortcut sent in BindShortcuts; on_bound and on_shortcut_signal compare
// against it to tell our shortcut from others.
constexpr const char* shortcut_id = "quick-add";
// The portal answers its own calls at once; only its Response may wait for the user.
constexpr int portal_timeout_ms = 5000;

// Wraps a message as the error side of the std::expected results used throughout.
std::unexpected<std::string> failure(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

// Tokens must differ between calls, because the request path the Response arrives on is built from
// them; the process-wide atomic counter gives vantoli1, vantoli2 and so on, and create takes two
// in one step.
std::string next_token() {
  static std::atomic<unsigned> counter{0};
  return "vantoli" + std::to_string(++counter);
}

} // namespace

// Goes through gtk_accelerator first, so the accepted forms and their errors are the same as for
// the keybinder backend, then rewrites the GTK modifier prefixes.
std::expected<std::string, std::string> portal_trigger(std::string_view accelerator) {
  auto gtk = gtk_accelerator(accelerator);
  // The parse error passes on unchanged, since both results carry a string.
  if (!gtk) {
    return gtk;
  }
  struct Modifier {
    std::string_view gtk;
    std::string_view portal;
  };
  static constexpr Modifier modifiers[] = {
      {"<Control>", "CTRL"}, {"<Shift>", "SHIFT"}, {"<Alt>", "ALT"}, {"<Super>", "LOGO"}};
  std::string trigger;
  std::string_view rest = *gtk;
  // Strips modifier prefixes in passes until a pass finds none, so they come out in the order
  // written: "<Shift><Control>x" gives SHIFT+ in the first pass and CTRL+ in the second, leaving
  // rest as "x".
  bool found = true;
  while (found) {
    found = false;
    for (const auto& m : modifiers) {
      if (rest.substr(0, m.gtk.size()) == m.gtk) {
        trigger += m.portal;
        trigger += '+';
        rest.remove_prefix(m.gtk.size());
        found = true;
      }
    }
  }
  // GTK key names pass through unchanged except tab: "<Alt>tab" gives "ALT+Tab", while
  // "<Control><Shift>space" gives "CTRL+SHIFT+space" and "<Super>F5" gives "LOGO+F5".
  trigger += rest == "tab" ? std::string_view("Tab") : rest;
  return trigger;
}

// State of the one bind across its asynchronous steps; its address is the user data of every call
// and signal subscription, so it must live as long as those, which PortalShortcut ensures by
// keeping it in session_.
struct PortalShortcut::Session {
  GDBusConnection* bus = nullptr;
  std::string accelerator;
  std::string trigger;
  std::function<void(const std::string&, ShortcutState)> handler;
  std::function<void(std::expected<void, std::string>)> done;
  // Set by on_created; on_shortcut_signal compares incoming signals against it.
  std::string session_handle;
  // Only one request is pending at a time, so each call replaces this subscription.
  guint response_subscription = 0;
  guint activated_subscription = 0;
  guint deactivated_subscription = 0;
  // The last state reported to handler, so that only changes are passed on.
  bool held = false;

  // User data of a Response subscription: the session and the step that waits for it. The
  // subscription owns it and its destroy notifier deletes it when the subscription is removed.
  struct Pending {
    Session* session;
    void (*on_response)(Session&, guint32, GVariant*);
  };

  // Unsubscribes before dropping the bus reference, because every subscription points at this
  // Session; a zero id means the step that subscribes was never reached.
  ~Session() {
    for (guint id : {response_subscription, activated_subscription, deactivated_subscription}) {
      if (id != 0) {
        g_dbus_connection_signal_unsubscribe(bus, id);
      }
    }
    if (bus != nullptr) {
      g_object_unref(bus);
    }
  }

  // std::exchange empties done before calling it, so the outcome is reported once and any later
  // outcome is dropped.
  void finish(std::expected<void, std::string> outcome) {
    if (done) {
      std::exchange(done, nullptr)(std::move(outcome));
    }
  }

  // The path of the request the portal makes for a call with this handle token.
  std::string request_path(const std::string& token) const {
    std::string sender = g_dbus_connection_get_unique_name(bus);
    std::string path = "/org/freedesktop/portal/desktop/request/";
    for (char c : sender.substr(1)) {
      path += c == '.' ? '_' : c;
    }
    return path + "/" + token;
  }

  // Calls `method` of the portal, with its Response handed to `on_response` (code, results).
  void call(const char* method, GVariant* parameters, const std::string& token,
            void (*on_response)(Session&, guint32, GVariant*)) {
    // Only the current step's Response is wanted; removing the previous subscription also frees
    // its Pending.
    if (response_subscription != 0) {
      g_dbus_connection_signal_unsubscribe(bus, response_subscription);
    }
    // Subscribed before the call, so that an early Response is not missed.
    response_subscription = g_dbus_connection_signal_subscribe(
        bus, portal_name, request_interface, "Response", request_path(token).c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Session::on_response_signal, new Pending{this, on_response},
        [](gpointer data) { delete static_cast<Pending*>(data); });
    // The reply carries only the request's object path, which is already known; failures of the
    // call itself are handled in on_call_answered, and the step continues on the Response.
    g_dbus_connection_call(bus, portal_name, portal_path, shortcuts_interface, method, parameters,
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           portal_timeout_ms, nullptr, &Session::on_call_answered, this);
  }

  // Splits a Response into its code, where 0 is success and any other value is treated as failure
  // by both steps, and its results dictionary, then hands both to the step that made the call.
  static void on_response_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar*, GVariant* parameters, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    guint32 code = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    pending->on_response(*pending->session, code, results);
    // The @ format hands out a new reference to the dictionary, released once the step has read
    // what it needs.
    g_variant_unref(results);
  }

  // A refused call ends the bind with the D-Bus error's message; a successful one needs nothing
  // here.
  static void on_call_answered(GObject* source, GAsyncResult* result, gpointer data) {
    auto* session = static_cast<Session*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
      std::string message = error->message;
      g_error_free(error);
      session->finish(failure("the desktop portal refused the shortcut: " + message));
      return;
    }
    g_variant_unref(reply);
  }

  // Any error reading the version property, such as no portal or no GlobalShortcuts interface, is
  // reported as no global shortcuts; the version's value is not looked at.
  static void on_version(GObject* source, GAsyncResult* result, gpointer data) {
    auto* session = static_cast<Session*>(data);
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (reply == nullptr) {
      session->finish(failure("no global shortcuts on this desktop"));
      return;
    }
    g_variant_unref(reply);
    session->create();
  }

  // handle_token names the request path that call subscribes to; session_handle_token, a second
  // fresh token, names the session object the portal creates.
  void create() {
    auto token = next_token();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(next_token().c_str()));
    call("CreateSession", g_variant_new("(a{sv})", &options), token, &Session::on_created);
  }

  // The handle is read as a string or else as an object path. The & format borrows it from
  // results, so it is copied into session_handle before results is released.
  static void on_created(Session& session, guint32 code, GVariant* results) {
    const gchar* handle = nullptr;
    bool found = g_variant_lookup(results, "session_handle", "&s", &handle) ||
                 g_variant_lookup(results, "session_handle", "&o", &handle);
    if (code != 0 || !found) {
      session.finish(failure("the desktop portal gave no shortcut session"));
      return;
    }
    session.session_handle = handle;
    session.bind();
  }

  // Binds the single shortcut_id with its description and the trigger as a preferred_trigger, with
  // an empty parent window; the Response goes to on_bound.
  void bind() {
    auto token = next_token();
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "description",
                          g_variant_new_string("Créer une tâche"));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                          g_variant_new_string(trigger.c_str()));
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    g_variant_builder_add(&shortcuts, "(sa{sv})", shortcut_id, &properties);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    call("BindShortcuts",
         g_variant_new("(oa(sa{sv})sa{sv})", session_handle.c_str(), &shortcuts, "", &options),
         token, &Session::on_bound);
  }

  // Success needs code 0 and shortcut_id among the shortcuts the portal reports. The trigger the
  // desktop chose is not checked, so a combination the user changed is still taken as bound.
  static void on_bound(Session& session, guint32 code, GVariant* results) {
    bool ours = false;
    if (code == 0) {
      GVariant* shortcuts =
          g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
      if (shortcuts != nullptr) {
        GVariantIter iter;
        const gchar* id = nullptr;
        GVariant* properties = nullptr;
        g_variant_iter_init(&iter, shortcuts);
        while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
          ours = ours || std::string_view(id) == shortcut_id;
          g_variant_unref(properties);
        }
        g_variant_unref(shortcuts);
      }
    }
    if (!ours) {
      session.finish(failure("the desktop did not bind the shortcut"));
      return;
    }
    // Listening starts before done reports success, so the caller never sees success without the
    // signals subscribed.
    session.listen();
    session.finish({});
  }

  // The signals are subscribed for every session on the portal path, and on_shortcut_signal
  // filters them. There is no destroy notifier, because the destructor removes both subscriptions.
  void listen() {
    activated_subscription = g_dbus_connection_signal_subscribe(
        bus, portal_name, shortcuts_interface, "Activated", portal_path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Session::on_shortcut_signal, this, nullptr);
    deactivated_subscription = g_dbus_connection_signal_subscribe(
        bus, portal_name, shortcuts_interface, "Deactivated", portal_path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Session::on_shortcut_signal, this, nullptr);
  }

  static void on_shortcut_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* signal, GVariant* parameters, gpointer data) {
    auto* session = static_cast<Session*>(data);
    const gchar* handle = nullptr;
    const gchar* id = nullptr;
    guint64 timestamp = 0;
    GVariant* options = nullptr;
    // The parameters are the session handle, shortcut id, timestamp and options; a signal of any
    // other type is dropped before it is read.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) {
      return;
    }
    g_variant_get(parameters, "(&o&st@a{sv})", &handle, &id, &timestamp, &options);
    bool ours = session->session_handle == handle && std::string_view(id) == shortcut_id;
    g_variant_unref(options);
    // Signals for other sessions or shortcuts are dropped, and so is every signal when no handler
    // was given.
    if (!ours || !session->handler) {
      return;
    }
    bool pressed = std::string_view(signal) == "Activated";
    // Reported once per press and once per release.
    if (pressed == session->held) {
      return;
    }
    // Only transitions reach the handler: a second Activated in a row is ignored, and a
    // Deactivated with no Activated before it gives nothing, since held starts false.
    session->held = pressed;
    session->handler(session->accelerator,
                     pressed ? ShortcutState::Pressed : ShortcutState::Released);
  }
};

PortalShortcut::PortalShortcut(MainThread& main) : main_(main) {}

PortalShortcut::~PortalShortcut() = default;

std::expected<void, std::string>
PortalShortcut::register_shortcut(const std::string&,
                                  std::function<void(const std::string&, ShortcutState)>) {
  return failure("the desktop portal binds shortcuts later");
}

void PortalShortcut::bind_shortcut(const std::string& accelerator,
                                   std::function<void(const std::string&, ShortcutState)> handler,
                                   std::function<void(std::expected<void, std::string>)> done) {
  // One bind per object: once session_ exists, whatever its outcome, further calls fail at once
  // through done.
  if (!main_.is_current() || session_) {
    done(failure("one shortcut is bound, on the main thread"));
    return;
  }
  // An accelerator that does not parse fails through done before any bus work.
  auto trigger = portal_trigger(accelerator);
  if (!trigger) {
    done(std::unexpected<std::string>(trigger.error()));
    return;
  }
  // Gives a reference to the process's shared session-bus connection; the Session owns it from
  // here and releases it in its destructor.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    done(failure("no session bus"));
    return;
  }
  // Filled before the first call, because every callback reads the Session through this pointer.
  session_ = std::make_unique<Session>();
  session_->bus = bus;
  session_->accelerator = accelerator;
  session_->trigger = std::move(*trigger);
  session_->handler = std::move(handler);
  session_->done = std::move(done);
  // Is the interface offered at all? Older portals and desktops without a backend have none.
  g_dbus_connection_call(bus, portal_name, portal_path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", shortcuts_interface, "version"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, portal_timeout_ms, nullptr,
                         &Session::on_version, session_.get());
}

} // namespace vantoli::shell::desktop
