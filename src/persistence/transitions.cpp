#include "persistence/transitions.hpp"

#include "persistence/reminder_state.hpp"
#include "persistence/store.hpp"

namespace vantoli {
namespace {

// Runs one UPDATE of a task row bound with the task id (?1) and now (?2).
Status update_task_row(sqlite3* db, const char* text, std::string_view task_id, Millis now) {
  auto stmt = sql::Statement::prepare(db, text);
  if (!stmt || !stmt->bind_text(1, task_id) || !stmt->bind_int64(2, now) || !stmt->run()) {
    return fail_db();
  }
  return {};
}

constexpr const char* kPauseRow = "UPDATE tasks SET status = 'paused', paused_at = ?2, "
                                  "updated_at = ?2, version = version + 1 WHERE id = ?1";

// With another task in progress and no confirmation nothing is written; with it, that task is
// paused and its reminder closed as paused before this one starts, all in the caller's
// transaction.
Status start(sqlite3* db, std::string_view task_id, bool confirm_switch, Millis now,
             const Preferences& preferences) {
  auto active = query_active_task_id(db);
  if (!active) {
    return fail(active.error());
  }
  if (*active) {
    if (!confirm_switch) {
      return fail(std::string(kAnotherTaskInProgress));
    }
    // The other task must leave in_progress first: the unique index allows one at any moment.
    if (auto paused = update_task_row(db, kPauseRow, **active, now); !paused) {
      return paused;
    }
    if (auto closed = close_reminder(db, **active, now, response::kPaused); !closed) {
      return closed;
    }
  }
  // A resumed task gets a new started_at, and its pause time is cleared.
  if (auto started = update_task_row(
          db,
          "UPDATE tasks SET status = 'in_progress', started_at = ?2, paused_at = NULL, "
          "completed_at = NULL, updated_at = ?2, version = version + 1 WHERE id = ?1",
          task_id, now);
      !started) {
    return started;
  }
  // Every start arms with the first reminder delay.
  return arm_reminder(db, task_id, now, preferences.reminder_minutes.front());
}

Status apply_action(sqlite3* db, std::string_view task_id, TaskStatus status,
                    std::string_view action, bool confirm_switch, Millis now,
                    const Preferences& preferences) {
  // Answers both an action that does not fit the status and an action text that is none of the
  // four.
  const auto mismatch = [] { return fail(std::string(kActionMismatch)); };
  if (action == "start") {
    if (status != TaskStatus::Todo && status != TaskStatus::Paused) {
      return mismatch();
    }
    return start(db, task_id, confirm_switch, now, preferences);
  }
  if (action == "pause") {
    if (status != TaskStatus::InProgress) {
      return mismatch();
    }
    if (auto row = update_task_row(db, kPauseRow, task_id, now); !row) {
      return row;
    }
    return close_reminder(db, task_id, now, response::kPaused);
  }
  if (action == "complete") {
    // Complete is accepted from any status but done.
    if (status == TaskStatus::Done) {
      return mismatch();
    }
    if (auto row = update_task_row(db,
                                   "UPDATE tasks SET status = 'done', completed_at = ?2, "
                                   "updated_at = ?2, version = version + 1 WHERE id = ?1",
                                   task_id, now);
        !row) {
      return row;
    }
    return close_reminder(db, task_id, now, response::kDone);
  }
  if (action == "reopen") {
    if (status != TaskStatus::Done) {
      return mismatch();
    }
    // Reopening takes confirm_switch as its confirmation; without it nothing changes.
    if (!confirm_switch) {
      return fail(std::string(kConfirmReopen));
    }
    // Clearing the deadline mark lets a due date still ahead be reminded again.
    if (auto row = update_task_row(
            db,
            "UPDATE tasks SET status = 'todo', started_at = NULL, paused_at = NULL, "
            "completed_at = NULL, deadline_notified_at = NULL, updated_at = ?2, "
            "version = version + 1 WHERE id = ?1",
            task_id, now);
        !row) {
      return row;
    }
    return close_reminder(db, task_id, now, response::kReopened);
  }
  return mismatch();
}

} // namespace

Result<Snapshot> Store::transition_task(std::string_view id, std::int64_t expected_version,
                                        std::string_view action, bool confirm_switch, Millis now) {
  sqlite3* conn = db();
  // The preferences come from the same transaction as the status, so the arming delay belongs to
  // the state just checked.
  auto written = sql::in_transaction(conn, [&]() -> Status {
    auto status = check_task_version(conn, id, expected_version);
    if (!status) {
      return fail(status.error());
    }
    auto preferences = load_preferences(conn);
    if (!preferences) {
      return fail(preferences.error());
    }
    return apply_action(conn, id, *status, action, confirm_switch, now, *preferences);
  });
  if (!written) {
    return fail(written.error());
  }
  clear_resume_offer();
  return load_snapshot(*this);
}

} // namespace vantoli
