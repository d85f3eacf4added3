/*
 * Carries out the shared change step and the snapshot read over AppState's lock. apply_change
 * reads the clock once inside with_store, runs the bound operation, and on success refreshes the
 * desktop before the lock is released. The changed event goes out only after the release, and only
 * when the operation succeeded. A lock failure, poisoned or fault, turns into a restart text in
 * place of the operation's own message.
 */
#include "state/change.hpp"

#include <chrono>
#include <string>

#include "state/events.hpp"

namespace vantoli {

Millis system_now_ms() {
  using namespace std::chrono;
  // duration_cast truncates, so 1999.7 ms after the epoch gives 1999.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string_view change_command_name(ChangeCommand command) {
  switch (command) {
  case ChangeCommand::create_task:
    return "create_task";
  case ChangeCommand::update_task:
    return "update_task";
  case ChangeCommand::delete_task:
    return "delete_task";
  case ChangeCommand::transition_task:
    return "transition_task";
  case ChangeCommand::set_subtask:
    return "set_subtask";
  case ChangeCommand::save_preferences:
    return "save_preferences";
  case ChangeCommand::acknowledge_reminder:
    return "acknowledge_reminder";
  case ChangeCommand::set_hyperfocus:
    return "set_hyperfocus";
  case ChangeCommand::dismiss_notice:
    return "dismiss_notice";
  }
  // Reached only for a value outside the nine enumerators, such as one made by a cast.
  return "";
}

bool clears_reminder_banner(ChangeCommand command) {
  return command != ChangeCommand::create_task;
}

Result<Snapshot> apply_change(AppHandle& app, ChangeCommand command, const StoreOperation& op) {
  auto locked = app.state.with_store([&](Store& store) -> Result<Snapshot> {
    // The single clock read, so the whole change sees one time.
    Millis now = app.now();
    Result<Snapshot> snapshot = op(store, now);
    // A failed operation returns before any desktop refresh, so the banner and the reminder window
    // stay as they were.
    if (!snapshot) {
      return snapshot;
    }
    // Still under the lock, so the refreshes of two changes never interleave.
    if (clears_reminder_banner(command)) {
      app.desktop.clear_reminder_banner();
    }
    // Unlike the banner, the reminder window is closed after every successful change, task
    // creation included.
    app.desktop.close_reminder_window();
    app.desktop.sync_preferences(snapshot->preferences);
    return snapshot;
  });
  // Both poisoned and fault give the same change restart text.
  if (!locked) {
    return fail(std::string(kRestartChangeText));
  }
  // Here *locked is the operation's Result: only a success emits, and a failure returns its
  // message with no event.
  if (*locked) {
    // After the lock is released: a window that re-reads on this event never waits for us.
    emit_event(app.events, kChangedEvent, std::string(kNullPayload));
  }
  return std::move(*locked);
}

Result<Snapshot> get_snapshot(AppState& state) {
  // Reads under the lock like a change, but with no desktop refresh and no event.
  auto locked = state.with_store([](Store& store) { return load_snapshot(store); });
  if (!locked) {
    return fail(std::string(kRestartSnapshotText));
  }
  return std::move(*locked);
}

} // namespace vantoli
