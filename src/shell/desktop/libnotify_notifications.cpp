#include "shell/desktop/libnotify_notifications.hpp"

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <libnotify/notify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/core/activation_token.hpp"
#include "shell/desktop/notification_record.hpp"
#include "shell/desktop/notification_rules.hpp"

namespace vantoli::shell::desktop {

namespace {

constexpr const char* server_name = "org.freedesktop.Notifications";
constexpr int bus_timeout_ms = 1000;

// The session bus's GUID and the notification server's unique name; empty when unknown.
std::pair<std::string, std::string> bus_and_server() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    return {};
  }
  std::pair<std::string, std::string> out;
  if (const gchar* guid = g_dbus_connection_get_guid(bus)) {
    out.first = guid;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      g_variant_new("(s)", server_name), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
      bus_timeout_ms, nullptr, nullptr);
  if (reply != nullptr) {
    const gchar* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    out.second = owner;
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return out;
}

// The record's folder is ours alone: made 0700, and refused when it is anything else.
bool private_folder(const std::string& file) {
  gchar* folder = g_path_get_dirname(file.c_str());
  bool ok = g_mkdir_with_parents(folder, 0700) == 0;
  struct stat info {};
  ok = ok && lstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
       (info.st_mode & 077) == 0;
  g_free(folder);
  return ok;
}

} // namespace

struct LibnotifyNotifications::Impl {
  struct Live {
    NotifyNotification* notification = nullptr;
    std::vector<NotificationButton> buttons;
    bool default_offered = false;
    std::function<void(std::optional<std::string>)> on_activated;
    std::function<void(CloseReason)> on_closed;
  };

  struct ActionData {
    Impl* impl;
    std::uint64_t serial;
  };

  std::string app_name;
  std::string record_path;
  std::chrono::milliseconds wait;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;
  std::thread::id thread_id;

  // Touched on the notification thread only.
  std::map<std::uint64_t, Live> live;
  std::uint64_t next_serial = 1;

  std::mutex listeners_mutex;
  std::vector<std::function<void()>> listeners;

  std::promise<void> finished_promise;
  std::shared_future<void> finished;

  ~Impl() {
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  bool on_thread() const { return std::this_thread::get_id() == thread_id; }

  // Runs `task` on the notification thread and waits for it at most `wait`. With `drop_late`,
  // a task whose caller stopped waiting is dropped unrun: a notification shown long after its
  // caller was told it failed would be a surprise.
  template <class T> std::optional<T> run(std::function<T()> task, bool drop_late) {
    if (on_thread()) {
      return task();
    }
    auto promise = std::make_shared<std::promise<T>>();
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    auto future = promise->get_future();
    auto* job = new std::function<void()>([promise, abandoned, drop_late, task = std::move(task)] {
      if (!drop_late || !abandoned->load()) {
        promise->set_value(task());
      }
    });
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    if (future.wait_for(wait) != std::future_status::ready) {
      abandoned->store(true);
      return std::nullopt;
    }
    try {
      return future.get();
    } catch (const std::future_error&) {
      // The thread stopped before running the task.
      return std::nullopt;
    }
  }

  // Asked before every notification: another server may have taken the name since the last.
  static ServerTraits current_server() {
    std::vector<std::string> capabilities;
    GList* caps = notify_get_server_caps();
    for (GList* c = caps; c != nullptr; c = c->next) {
      capabilities.emplace_back(static_cast<const char*>(c->data));
    }
    g_list_free_full(caps, g_free);
    char* name = nullptr;
    std::string name_text;
    if (notify_get_server_info(&name, nullptr, nullptr, nullptr) && name != nullptr) {
      name_text = name;
    }
    g_free(name);
    return server_traits(capabilities, name_text);
  }

  static void on_action(NotifyNotification* notification, char* key, gpointer data) {
    auto* action = static_cast<ActionData*>(data);
    // Handed over by the server with the action (only then), for the window to come forward.
    const char* token = notify_notification_get_activation_token(notification);
    action->impl->action_invoked(action->serial, key != nullptr ? key : "",
                                 token != nullptr ? token : "");
  }

  static void on_closed_signal(NotifyNotification* notification, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    auto serial = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(notification), "vantoli-serial"));
    impl->closed(serial, close_reason_from_code(static_cast<std::uint32_t>(
                             notify_notification_get_closed_reason(notification))));
  }

  void action_invoked(std::uint64_t serial, std::string_view key, std::string token) {
    auto it = live.find(serial);
    if (it == live.end()) {
      return;
    }
    auto action = accepted_action(key, it->second.buttons, it->second.default_offered);
    if (!action) {
      return;
    }
    // A click on the body brings the main window forward.
    if (!*action || !it->second.on_activated) {
      offer_activation_token(std::move(token));
    }
    // Copied: the handler may close notifications and so drop this entry.
    auto handler = it->second.on_activated;
    if (handler) {
      handler(std::move(*action));
      return;
    }
    std::vector<std::function<void()>> copy;
    {
      std::lock_guard lock(listeners_mutex);
      copy = listeners;
    }
    for (auto& listener : copy) {
      listener();
    }
  }

  void closed(std::uint64_t serial, CloseReason reason) {
    auto it = live.find(serial);
    if (it == live.end()) {
      return;
    }
    auto handler = std::move(it->second.on_closed);
    forget(it);
    if (handler) {
      handler(reason);
    }
  }

  void forget(std::map<std::uint64_t, Live>::iterator it) {
    NotifyNotification* notification = it->second.notification;
    live.erase(it);
    g_signal_handlers_disconnect_by_data(notification, this);
    g_object_unref(notification);
    keep_record();
  }

  // Rewrites the record of what this run shows; none when nothing is shown.
  void keep_record() {
    if (record_path.empty() || !private_folder(record_path)) {
      return;
    }
    NotificationRecord record;
    for (const auto& [serial, entry] : live) {
      gint id = 0;
      g_object_get(entry.notification, "id", &id, nullptr);
      if (id > 0) {
        record.ids.push_back(static_cast<std::uint32_t>(id));
      }
    }
    if (record.ids.empty()) {
      g_unlink(record_path.c_str());
      return;
    }
    std::tie(record.bus, record.server) = bus_and_server();
    if (record.bus.empty() || record.server.empty()) {
      g_unlink(record_path.c_str());
      return;
    }
    auto text = format_notification_record(record);
    // Written whole or not at all; a failure only means the next run withdraws nothing.
    (void)g_file_set_contents_full(record_path.c_str(), text.data(),
                                   static_cast<gssize>(text.size()), G_FILE_SET_CONTENTS_CONSISTENT,
                                   0600, nullptr);
  }

  // What an earlier run of the program left on screen is withdrawn: its answers could not
  // reach anyone any more.
  void withdraw_earlier() {
    if (record_path.empty() || !private_folder(record_path)) {
      return;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(record_path.c_str(), &contents, &length, nullptr)) {
      return;
    }
    auto record = parse_notification_record(std::string_view(contents, length));
    g_free(contents);
    g_unlink(record_path.c_str());
    if (!record) {
      return;
    }
    auto [bus_id, server] = bus_and_server();
    auto ids = ids_to_withdraw(*record, bus_id, server);
    if (ids.empty()) {
      return;
    }
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
      return;
    }
    for (auto id : ids) {
      // Sent to the very server that showed it; a notification already gone is no error.
      GVariant* reply = g_dbus_connection_call_sync(
          bus, server.c_str(), "/org/freedesktop/Notifications", server_name, "CloseNotification",
          g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, bus_timeout_ms,
          nullptr, nullptr);
      if (reply != nullptr) {
        g_variant_unref(reply);
      }
    }
    g_object_unref(bus);
  }

  std::expected<void, std::string> show_now(NotificationRequest request) {
    const ServerTraits server = current_server();
    auto wire = wire_notification(request, server);
    if (!wire) {
      return std::unexpected<std::string>(wire.error());
    }
    NotifyNotification* notification =
        notify_notification_new(wire->summary.c_str(), wire->body.c_str(),
                                wire->icon.empty() ? nullptr : wire->icon.c_str());
    notify_notification_set_urgency(notification, static_cast<NotifyUrgency>(wire->urgency));
    notify_notification_set_timeout(notification, wire->expire_timeout_ms);
    std::uint64_t serial = next_serial++;
    g_object_set_data(G_OBJECT(notification), "vantoli-serial", GSIZE_TO_POINTER(serial));
    for (const auto& [key, label] : wire->actions) {
      notify_notification_add_action(notification, key.c_str(), label.c_str(), &Impl::on_action,
                                     new ActionData{this, serial},
                                     [](gpointer data) { delete static_cast<ActionData*>(data); });
    }
    Live entry;
    entry.notification = notification;
    entry.buttons = std::move(request.buttons);
    entry.default_offered = server.default_action_is_body_click;
    entry.on_activated = std::move(request.on_activated);
    entry.on_closed = std::move(request.on_closed);
    g_signal_connect(notification, "closed", G_CALLBACK(&Impl::on_closed_signal), this);
    GError* error = nullptr;
    if (!notify_notification_show(notification, &error)) {
      std::string text = error != nullptr ? error->message : "the notification was not shown";
      g_clear_error(&error);
      g_signal_handlers_disconnect_by_data(notification, this);
      g_object_unref(notification);
      return std::unexpected<std::string>("notification failed: " + text);
    }
    live.emplace(serial, std::move(entry));
    keep_record();
    return {};
  }

  void close_all_now() {
    while (!live.empty()) {
      auto it = live.begin();
      GError* error = nullptr;
      notify_notification_close(it->second.notification, &error);
      g_clear_error(&error);
      forget(it);
    }
  }
};

LibnotifyNotifications::LibnotifyNotifications(std::string app_name, std::string record_path,
                                               std::chrono::milliseconds wait)
    : impl_(std::make_shared<Impl>()) {
  impl_->app_name = std::move(app_name);
  impl_->record_path = std::move(record_path);
  impl_->wait = wait;
  impl_->context = g_main_context_new();
  impl_->loop = g_main_loop_new(impl_->context, FALSE);
  std::promise<void> started;
  auto ready = started.get_future();
  impl_->finished = impl_->finished_promise.get_future().share();
  // The thread holds the state too: a thread stuck in a call to a hung server may outlive us.
  impl_->thread = std::thread([impl = impl_, &started] {
    pthread_setname_np(pthread_self(), "vantoli-notify");
    g_main_context_push_thread_default(impl->context);
    impl->thread_id = std::this_thread::get_id();
    if (!notify_is_initted()) {
      notify_init(impl->app_name.c_str());
    }
    started.set_value();
    // Before the loop runs, so before any notification of this run is shown.
    impl->withdraw_earlier();
    g_main_loop_run(impl->loop);
    // Left on screen: closing them could wait on a hung server. Their record stays for the
    // next run.
    impl->record_path.clear();
    while (!impl->live.empty()) {
      impl->forget(impl->live.begin());
    }
    g_main_context_pop_thread_default(impl->context);
    impl->finished_promise.set_value();
  });
  ready.wait();
}

LibnotifyNotifications::~LibnotifyNotifications() {
  g_main_loop_quit(impl_->loop);
  if (impl_->finished.wait_for(impl_->wait) == std::future_status::ready) {
    impl_->thread.join();
  } else {
    impl_->thread.detach();
  }
}

std::expected<void, std::string> LibnotifyNotifications::show(NotificationRequest request) {
  auto result = impl_->run<std::expected<void, std::string>>(
      [impl = impl_.get(), request = std::move(request)]() mutable {
        return impl->show_now(std::move(request));
      },
      true);
  if (!result) {
    return std::unexpected<std::string>("the notification server did not answer in time");
  }
  return *result;
}

void LibnotifyNotifications::close_all() {
  // Carried out even when late: what it removes should not stay on screen.
  impl_->run<bool>(
      [impl = impl_.get()] {
        impl->close_all_now();
        return true;
      },
      false);
}

void LibnotifyNotifications::add_activation_listener(std::function<void()> listener) {
  std::lock_guard lock(impl_->listeners_mutex);
  impl_->listeners.push_back(std::move(listener));
}

} // namespace vantoli::shell::desktop
