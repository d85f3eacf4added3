#pragma once

// The reminder side of the task operations: arming and closing a task's stage-reminder
// escalation, and the responses that answer its open reminder events. Every function here
// runs inside the caller's open transaction and never begins or commits one.

#include <sqlite3.h>

#include <cstdint>
#include <string_view>

#include "records/records.hpp"
#include "records/result.hpp"

namespace vantoli {

// The responses an answered reminder event carries; an event is open while it has none.
namespace response {
inline constexpr std::string_view kSuperseded = "superseded";
inline constexpr std::string_view kEdited = "edited";
inline constexpr std::string_view kDismissed = "dismissed";
inline constexpr std::string_view kAcknowledged = "acknowledged";
inline constexpr std::string_view kInteraction = "interaction";
inline constexpr std::string_view kDone = "done";
inline constexpr std::string_view kPaused = "paused";
inline constexpr std::string_view kReopened = "reopened";
} // namespace response

// Gives every open event of the task the response; answered events keep theirs.
Status answer_open_events(sqlite3* db, std::string_view task_id, std::string_view response);

// Restarts the escalation: stage 0, next reminder at now + minutes × 60000 (the row is
// created when missing; its daily count, day and last sending are kept), and answers the
// task's open events `interaction`.
Status arm_reminder(sqlite3* db, std::string_view task_id, Millis now, std::int64_t minutes);

// Stops the escalation: no next reminder, stage kept, no row created; answers the task's open
// events with the given response.
Status close_reminder(sqlite3* db, std::string_view task_id, Millis now, std::string_view response);

} // namespace vantoli
