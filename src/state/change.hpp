#pragma once

// The change step shared by the nine data-changing commands, and the snapshot read.

#include <functional>
#include <string_view>

#include "records/records.hpp"
#include "records/result.hpp"
#include "state/app.hpp"

namespace vantoli {

enum class ChangeCommand {
  create_task,
  update_task,
  delete_task,
  transition_task,
  set_subtask,
  save_preferences,
  acknowledge_reminder,
  set_hyperfocus,
  dismiss_notice,
};

std::string_view change_command_name(ChangeCommand command);

// Creating a task leaves a shown reminder notification in place; every other change
// withdraws it.
bool clears_reminder_banner(ChangeCommand command);

// One store operation with its arguments bound; it receives the time of the change (the ones
// that take no time ignore it).
using StoreOperation = std::function<Result<Snapshot>(Store&, Millis)>;

// Lock, read the clock once, run the operation; on success bring the desktop in line while
// still holding the lock, release it, tell every window. On failure nothing but the message.
Result<Snapshot> apply_change(AppHandle& app, ChangeCommand command, const StoreOperation& op);

// The body of get_snapshot: the current snapshot under the lock, nothing else.
Result<Snapshot> get_snapshot(AppState& state);

} // namespace vantoli
