#pragma once

// One pass of the reminder engine on the store: resume detection after a gap, the daily purge
// of answered events, the gates, the daily limit, and at most one stage, resume or deadline
// reminder written as an event and returned as a notice for the desktop side.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/sqlite.hpp"
#include "persistence/store.hpp"
#include "records/records.hpp"
#include "records/result.hpp"

namespace vantoli {

// The kinds of reminder events. A stage kind is "stage_" and the stage number (1 to 4).
namespace reminder_kind {
inline constexpr std::string_view kResume = "resume";
inline constexpr std::string_view kDeadline = "deadline";
inline constexpr std::string_view kCoalesced = "coalesced";
} // namespace reminder_kind

// "stage_1" to "stage_4".
std::string stage_kind(std::int64_t stage_number);

// The task in progress with its escalation state.
struct StageRow {
  std::string id;
  std::string title;
  std::int64_t stage = 0;
  Millis next_due_at = 0;
};

// The reminder a tick has chosen to emit.
struct ReminderCandidate {
  std::string task_id;
  std::string title;
  std::string kind;
  Millis scheduled_at = 0;
};

inline constexpr Millis kResumeGapMs = 120000;
inline constexpr Millis kPurgeAgeMs = 2592000000; // 30 days

// Emits at most one reminder: an empty list when none is due, or a message.
Result<std::vector<Notice>> reminder_tick(Store& store, Millis now);

// Events of that local day that count toward the daily limit (every kind but coalesced),
// whatever their response.
Result<std::int64_t> count_events_today(sqlite3* db, std::string_view day_key);

// The task in progress when its reminder state plans a next reminder.
Result<std::optional<StageRow>> query_due_stage_reminder(sqlite3* db);

// The statement that collect_deadline_rows runs: ?1 the lead time (ms), ?2 now.
inline constexpr const char* kDeadlineQuery =
    "SELECT id, title, due_at FROM tasks "
    "WHERE status <> 'done' AND deadline_notified_at IS NULL AND due_at IS NOT NULL "
    "AND due_at <= ?2 + ?1 ORDER BY due_at, id";

// Open tasks whose unrecorded due date falls within the lead time, earliest first, ties by id.
// `query` is kDeadlineQuery with both parameters bound.
Result<std::vector<DeadlineRow>> collect_deadline_rows(sql::Statement& query);

ReminderCandidate stage_candidate(bool resume_pending, const StageRow& row);
ReminderCandidate deadline_candidate(std::int64_t deadline_lead_minutes, const DeadlineRow& row);

// Answers every open event of the task "superseded", whatever its kind.
Status supersede_open_events(sqlite3* db, std::string_view task_id);

} // namespace vantoli
