#pragma once

// Hands a freshly emitted reminder to the desktop side at most once, and records the attempt
// in the event's metadata.

#include <string>
#include <string_view>

#include "persistence/store.hpp"
#include "records/records.hpp"
#include "records/result.hpp"
#include "state/desktop.hpp"

namespace vantoli {

inline constexpr std::string_view kReminderLogUnreadableText =
    "Le journal des rappels est illisible. Relancez Vantoli.";

// When an event's metadata is not JSON.
std::string reminder_log_unreadable();

// Whether an event of this kind may be handed over while its task has this status.
bool reminder_deliverable(std::string_view kind, std::string_view task_status);

// The metadata text recorded after an attempt: {"attemptedAt":…,"delivery":…}.
std::string delivery_metadata(Millis attempted_at, bool accepted);

// true: an attempt was made and recorded; false: nothing was handed over (reminders may not
// be shown now, the event is no longer open, its task no longer fits, or it was tried once).
// Runs under the store lock, inside its own immediate transaction.
Result<bool> deliver_native_reminder(Store& store, std::string_view event_id, Millis now,
                                     Desktop& desktop);

} // namespace vantoli
