/*
 * Routes each named call from the shell to one of fifteen command bodies and makes sure it is
 * answered once. find_command filters names by length and then scans the fixed table.
 * dispatch_command runs synchronous entries on the calling thread and hands asynchronous ones to
 * the runtime, on the store lane when the entry is flagged for the store lock. Bodies read
 * arguments through take and answer through the call's responder. run_body and PendingCall add a
 * fallback rejection when a body threw without answering or its task never ran.
 */
#include "commands/dispatcher.hpp"

#include <memory>
#include <utility>

#include "commands/arguments.hpp"
#include "records/json_writer.hpp"
#include "state/change.hpp"

namespace vantoli {

namespace {

// No command name is shorter or longer; anything outside is refused without comparing.
constexpr std::size_t kShortestName = 8; // quit_app
// These bounds must match the table: a new command named with 7 or 22 bytes would never be found.
constexpr std::size_t kLongestName = 21; // request_notifications

void reject_message(shell::Responder& responder, std::string_view message) {
  responder.reject(json_string(message));
}

// Reads one argument; on failure answers the call with the rejection and gives nothing.
template <class T> std::optional<T> take(shell::CommandCall& call, std::string_view key) {
  auto value = read_arg<T>(call, key);
  if (!value) {
    // The rejection is already sent here, so a caller that gets nullopt must return without
    // answering again.
    reject_message(*call.responder, value.error());
    return std::nullopt;
  }
  return std::move(*value);
}

void answer_change(AppHandle& app, shell::CommandCall& call, ChangeCommand command,
                   const StoreOperation& op) {
  // The snapshot is written only now, after every window was told of the change.
  respond_snapshot(*call.responder, apply_change(app, command, op));
}

// --- the store commands --------------------------------------------------------------------

void get_snapshot_body(AppHandle& app, shell::CommandCall& call) {
  respond_snapshot(*call.responder, get_snapshot(app.state));
}

void create_task_body(AppHandle& app, shell::CommandCall& call) {
  // Arguments are taken one after another and the body stops at the first failure, so only the
  // first bad key is reported.
  auto input = take<TaskInput>(call, "input");
  if (!input) {
    return;
  }
  // The operation captures locals by reference, so it must not be kept beyond this call.
  answer_change(app, call, ChangeCommand::create_task, [&](Store& store, Millis now) {
    return store.create_task(std::move(*input), now);
  });
}

void update_task_body(AppHandle& app, shell::CommandCall& call) {
  auto id = take<std::string>(call, "id");
  if (!id) {
    return;
  }
  auto version = take<std::int64_t>(call, "expectedVersion");
  if (!version) {
    return;
  }
  auto input = take<TaskInput>(call, "input");
  if (!input) {
    return;
  }
  answer_change(app, call, ChangeCommand::update_task, [&](Store& store, Millis now) {
    return store.update_task(*id, *version, std::move(*input), now);
  });
}

void delete_task_body(AppHandle& app, shell::CommandCall& call) {
  auto id = take<std::string>(call, "id");
  if (!id) {
    return;
  }
  auto version = take<std::int64_t>(call, "expectedVersion");
  if (!version) {
    return;
  }
  answer_change(app, call, ChangeCommand::delete_task,
                [&](Store& store, Millis) { return store.delete_task(*id, *version); });
}

void transition_task_body(AppHandle& app, shell::CommandCall& call) {
  auto id = take<std::string>(call, "id");
  if (!id) {
    return;
  }
  auto version = take<std::int64_t>(call, "expectedVersion");
  if (!version) {
    return;
  }
  auto action = take<std::string>(call, "action");
  if (!action) {
    return;
  }
  auto confirm = take<bool>(call, "confirmSwitch");
  if (!confirm) {
    return;
  }
  answer_change(app, call, ChangeCommand::transition_task, [&](Store& store, Millis now) {
    return store.transition_task(*id, *version, *action, *confirm, now);
  });
}

void set_subtask_body(AppHandle& app, shell::CommandCall& call) {
  auto id = take<std::string>(call, "id");
  if (!id) {
    return;
  }
  auto done = take<bool>(call, "isDone");
  if (!done) {
    return;
  }
  answer_change(app, call, ChangeCommand::set_subtask,
                [&](Store& store, Millis now) { return store.set_subtask(*id, *done, now); });
}

void save_preferences_body(AppHandle& app, shell::CommandCall& call) {
  auto preferences = take<Preferences>(call, "preferences");
  if (!preferences) {
    return;
  }
  answer_change(app, call, ChangeCommand::save_preferences, [&](Store& store, Millis now) {
    return store.save_preferences(*preferences, now);
  });
}

void acknowledge_reminder_body(AppHandle& app, shell::CommandCall& call) {
  auto task_id = take<std::string>(call, "taskId");
  if (!task_id) {
    return;
  }
  auto minutes = take<std::int64_t>(call, "minutes");
  if (!minutes) {
    return;
  }
  answer_change(app, call, ChangeCommand::acknowledge_reminder, [&](Store& store, Millis now) {
    return store.acknowledge_reminder(*task_id, *minutes, now);
  });
}

void set_hyperfocus_body(AppHandle& app, shell::CommandCall& call) {
  auto minutes = take<std::int64_t>(call, "minutes");
  if (!minutes) {
    return;
  }
  answer_change(app, call, ChangeCommand::set_hyperfocus,
                [&](Store& store, Millis now) { return store.set_hyperfocus(*minutes, now); });
}

void dismiss_notice_body(AppHandle& app, shell::CommandCall& call) {
  auto id = take<std::string>(call, "id");
  if (!id) {
    return;
  }
  answer_change(app, call, ChangeCommand::dismiss_notice,
                [&](Store& store, Millis) { return store.dismiss_notice(*id); });
}

// --- the desktop commands ------------------------------------------------------------------

void open_main_body(AppHandle& app, shell::CommandCall& call) {
  auto opened = app.desktop.open_main();
  if (!opened) {
    reject_message(*call.responder, opened.error());
    return;
  }
  // Success carries the JSON text null, since there is no value to return.
  call.responder->resolve("null");
}

void quit_app_body(AppHandle& app, shell::CommandCall& call) {
  app.desktop.clear_toasts();
  app.desktop.exit_app(0);
  // The process may end before this reaches the interface.
  call.responder->resolve("null");
}

void set_autostart_body(AppHandle& app, shell::CommandCall& call) {
  auto enabled = take<bool>(call, "enabled");
  if (!enabled) {
    return;
  }
  // The autostart result, good or bad, goes through the same writer as platform_status.
  respond_platform_status(*call.responder, app.desktop.apply_autostart(*enabled));
}

void platform_status_body(AppHandle& app, shell::CommandCall& call) {
  respond_platform_status(*call.responder, app.desktop.read_platform_status());
}

void request_notifications_body(AppHandle& app, shell::CommandCall& call) {
  auto reply = app.desktop.notification_request_reply();
  if (!reply) {
    reject_message(*call.responder, reply.error());
    return;
  }
  call.responder->resolve(json_string(*reply));
}

constexpr auto kSync = CommandKind::synchronous;
constexpr auto kAsync = CommandKind::asynchronous;

// Entries that leave out this flag get the default false from CommandEntry and run on the
// lock-free lane.
constexpr bool kStoreLock = true;

// All ten store commands are asynchronous and take the store lock, so they run on the store lane.
// open_main is asynchronous without the lock, so it runs on the lock-free lane. The last four run
// on the caller's thread.
const std::array<CommandEntry, 15> kCommands{{
    {"get_snapshot", kAsync, get_snapshot_body, kStoreLock},
    {"create_task", kAsync, create_task_body, kStoreLock},
    {"update_task", kAsync, update_task_body, kStoreLock},
    {"delete_task", kAsync, delete_task_body, kStoreLock},
    {"transition_task", kAsync, transition_task_body, kStoreLock},
    {"set_subtask", kAsync, set_subtask_body, kStoreLock},
    {"save_preferences", kAsync, save_preferences_body, kStoreLock},
    {"acknowledge_reminder", kAsync, acknowledge_reminder_body, kStoreLock},
    {"set_hyperfocus", kAsync, set_hyperfocus_body, kStoreLock},
    {"dismiss_notice", kAsync, dismiss_notice_body, kStoreLock},
    {"open_main", kAsync, open_main_body},
    {"quit_app", kSync, quit_app_body},
    {"set_autostart", kSync, set_autostart_body},
    {"platform_status", kSync, platform_status_body},
    {"request_notifications", kSync, request_notifications_body},
}};

// Takes the answers of a call whose shell gave no responder.
class DiscardingResponder final : public shell::Responder {
protected:
  // Both success and rejection are dropped, so bodies can answer as usual.
  void deliver(bool, std::string) override {}
};

// Runs a body so that the call is answered exactly once, whatever happens inside.
void run_body(AppHandle& app, const CommandEntry& entry, shell::CommandCall& call) {
  try {
    // A body that answers and then throws still counts as answered below, so no second answer is
    // sent.
    entry.body(app, call);
  } catch (...) {
    // A fault under the store lock has already poisoned it and answered through the change
    // step; this one happened outside it.
  }
  // This also covers a body that returned normally without answering.
  if (!call.responder->answered()) {
    reject_message(*call.responder, kUnexpectedFaultText);
  }
}

// Owns a call handed to a worker; a call dropped before its task ran is still answered.
struct PendingCall {
  explicit PendingCall(shell::CommandCall c) : call(std::move(c)) {}
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  // Runs when the last shared owner goes: after the task ran, when the runtime drops a task it
  // never ran, or when spawn threw. The answer is skipped if run_body already gave one.
  ~PendingCall() {
    if (!call.responder->answered()) {
      try {
        reject_message(*call.responder, kUnexpectedFaultText);
      } catch (...) {
      }
    }
  }
  shell::CommandCall call;
};

} // namespace

const std::array<CommandEntry, 15>& command_table() {
  return kCommands;
}

const CommandEntry* find_command(std::string_view name) {
  // For example, "get" (3 bytes) is refused without comparing against any entry.
  if (name.size() < kShortestName || name.size() > kLongestName) {
    return nullptr;
  }
  for (const auto& entry : kCommands) {
    if (entry.name == name) {
      return &entry;
    }
  }
  return nullptr;
}

bool dispatch_command(CommandContext& context, shell::CommandCall call) {
  const CommandEntry* entry = find_command(call.name);
  if (entry == nullptr) {
    return false;
  }
  // A call without a responder gets one that discards answers, so every body and run_body can
  // dereference it unconditionally.
  if (!call.responder) {
    call.responder = std::make_shared<DiscardingResponder>();
  }
  if (entry->kind == CommandKind::synchronous) {
    run_body(context.app, *entry, call);
    return true;
  }
  // std::function needs a copyable callable, so the call is held by shared_ptr rather than
  // unique_ptr. The task's copy keeps it alive after this frame returns.
  auto pending = std::make_shared<PendingCall>(std::move(call));
  try {
    // The task holds the app by reference, so the AppHandle must outlive every task of the
    // runtime.
    context.runtime.spawn(
        entry->takes_store_lock ? Lane::store : Lane::lock_free,
        [&app = context.app, entry, pending] { run_body(app, *entry, pending->call); });
  } catch (...) {
    // The runtime could not take the task: the pending call answers as it goes.
  }
  // True even when spawn threw. The call is then rejected as pending is released on return.
  return true;
}

bool invoke_handler(CommandContext& context, shell::CommandCall call) {
  return dispatch_command(context, std::move(call));
}

shell::CommandHandler make_invoke_handler(CommandContext& context) {
  // The context is captured by reference and must outlive the returned handler.
  return [&context](shell::CommandCall call) { return invoke_handler(context, std::move(call)); };
}

void respond_snapshot(shell::Responder& responder, const Result<Snapshot>& snapshot) {
  if (snapshot) {
    // The resolved text is the record's JSON itself, not a string wrapping it.
    responder.resolve(snapshot_json(*snapshot));
  } else {
    reject_message(responder, snapshot.error());
  }
}

void respond_platform_status(shell::Responder& responder, const Result<PlatformStatus>& status) {
  if (status) {
    responder.resolve(platform_status_json(*status));
  } else {
    reject_message(responder, status.error());
  }
}

} // namespace vantoli
