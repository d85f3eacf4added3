/*
 * Store operations for ticking a step, acknowledging or dismissing a reminder, setting hyperfocus
 * and saving preferences. Each checks its arguments, then runs all its writes in one
 * in_transaction body that returns the operation's message on failure. On success it reloads and
 * returns a fresh snapshot. The step and acknowledge operations withdraw the resume offer for
 * their task after the commit; dismissing a resume notice withdraws it inside the body.
 */
#include "persistence/steps.hpp"

#include "persistence/reminder_state.hpp"
#include "persistence/store.hpp"

namespace vantoli {
namespace {

// Milliseconds in a minute.
constexpr std::int64_t kMinute = 60000;
// Longest hyperfocus period accepted, in minutes (24 × 60).
constexpr std::int64_t kMaxHyperfocusMinutes = 1440;

} // namespace

// Ticks or unticks a step and moves its task's version and update time on; when the task is in
// progress, it re-arms the reminder at the first delay.
Result<Snapshot> Store::set_subtask(std::string_view id, bool done, Millis now) {
  sqlite3* conn = db();
  // Filled inside the body and used after the commit.
  std::string task_id;
  auto written = sql::in_transaction(conn, [&]() -> Status {
    auto owner = sql::Statement::prepare(conn, "SELECT task_id FROM subtasks WHERE id = ?1");
    if (!owner || !owner->bind_text(1, id)) {
      return fail_db();
    }
    auto row = owner->step();
    if (!row) {
      return fail_db();
    }
    // An unknown step id returns its own message, and the empty transaction is rolled back.
    if (!*row) {
      return fail(std::string(kStepGone));
    }
    auto owner_id = owner->column_text(0);
    if (!owner_id) {
      return fail_db();
    }
    task_id = std::move(*owner_id);

    auto step = sql::Statement::prepare(
        conn, "UPDATE subtasks SET is_done = ?2, completed_at = ?3 WHERE id = ?1");
    if (!step || !step->bind_text(1, id) || !step->bind_int64(2, done ? 1 : 0) ||
        !step->bind_optional_int64(3, done ? std::optional<Millis>(now) : std::nullopt) ||
        !step->run()) {
      return fail_db();
    }
    // A tick changes the task without the version check, but still moves its version on.
    auto task = sql::Statement::prepare(
        conn, "UPDATE tasks SET updated_at = ?2, version = version + 1 WHERE id = ?1");
    if (!task || !task->bind_text(1, task_id) || !task->bind_int64(2, now) || !task->run()) {
      return fail_db();
    }
    auto status = query_task_status(conn, task_id);
    if (!status) {
      return fail(status.error());
    }
    // status is an optional string; comparing an empty one with the literal is false, so a missing
    // task row arms nothing.
    if (*status == "in_progress") {
      auto preferences = load_preferences(conn);
      if (!preferences) {
        return fail(preferences.error());
      }
      // front() is the first of the four validated delays.
      return arm_reminder(conn, task_id, now, preferences->reminder_minutes.front());
    }
    return {};
  });
  if (!written) {
    return fail(written.error());
  }
  // Reached only after a successful commit.
  clear_resume_offer_for(task_id);
  return load_snapshot(*this);
}

Result<Snapshot> Store::acknowledge_reminder(std::string_view task_id, std::int64_t minutes,
                                             Millis now) {
  // Only these three snooze lengths are accepted, checked before any transaction begins.
  if (minutes != 20 && minutes != 40 && minutes != 60) {
    return fail(std::string(kAcknowledgeDelay));
  }
  sqlite3* conn = db();
  auto written = sql::in_transaction(conn, [&]() -> Status {
    auto status = query_task_status(conn, task_id);
    if (!status) {
      return fail(status.error());
    }
    if (!*status) {
      return fail(std::string(kAcknowledgedTaskGone));
    }
    // An in-progress task is re-armed with the chosen delay, which answers its events
    // `interaction`; any other status only answers them `acknowledged`.
    if (**status == "in_progress") {
      return arm_reminder(conn, task_id, now, minutes);
    }
    return answer_open_events(conn, task_id, response::kAcknowledged);
  });
  if (!written) {
    return fail(written.error());
  }
  clear_resume_offer_for(task_id);
  return load_snapshot(*this);
}

Result<Snapshot> Store::dismiss_notice(std::string_view id) {
  sqlite3* conn = db();
  auto written = sql::in_transaction(conn, [&]() -> Status {
    auto event =
        sql::Statement::prepare(conn, "SELECT task_id, kind FROM reminder_events WHERE id = ?1");
    if (!event || !event->bind_text(1, id)) {
      return fail_db();
    }
    auto row = event->step();
    if (!row) {
      return fail_db();
    }
    if (!*row) {
      return {}; // an unknown reminder is not a failure
    }
    auto task_id = event->column_text(0);
    // Both columns are read before either result is checked.
    auto kind = event->column_text(1);
    if (!task_id || !kind) {
      return fail_db();
    }
    auto answer = sql::Statement::prepare(
        conn, "UPDATE reminder_events SET response = ?2 WHERE id = ?1 AND response IS NULL");
    if (!answer || !answer->bind_text(1, id) || !answer->bind_text(2, response::kDismissed) ||
        !answer->run()) {
      return fail_db();
    }
    // Withdrawn before the commit: a failing commit leaves the offer gone and the event open.
    if (*kind == "resume") {
      clear_resume_offer_for(*task_id);
    }
    return {};
  });
  if (!written) {
    return fail(written.error());
  }
  return load_snapshot(*this);
}

Result<Snapshot> Store::set_hyperfocus(std::int64_t minutes, Millis now) {
  // The unsigned cast turns a negative count into a huge value (-1 becomes 2^64 − 1), so one
  // comparison refuses negatives and counts above 1440.
  if (static_cast<std::uint64_t>(minutes) > static_cast<std::uint64_t>(kMaxHyperfocusMinutes)) {
    return fail(std::string(kHyperfocusDuration));
  }
  sqlite3* conn = db();
  auto written = sql::in_transaction(conn, [&]() -> Status {
    auto preferences = load_preferences(conn);
    if (!preferences) {
      return fail(preferences.error());
    }
    // Zero ends hyperfocus.
    if (minutes == 0) {
      preferences->hyperfocus_until.reset();
    } else {
      // Example: minutes = 90 gives now + 5400000.
      preferences->hyperfocus_until = now + minutes * kMinute;
    }
    // The whole loaded record is written back with only hyperfocus_until changed.
    return save_preferences_row(conn, *preferences, now);
  });
  if (!written) {
    return fail(written.error());
  }
  return load_snapshot(*this);
}

Result<Snapshot> Store::save_preferences(const Preferences& preferences, Millis now) {
  // Checked before the transaction, so an invalid record never begins a write.
  if (auto valid = validate_preferences(preferences); !valid) {
    return fail(valid.error());
  }
  sqlite3* conn = db();
  auto written = sql::in_transaction(conn, [&]() -> Status {
    // The stored record is read first so its delays can be compared after the new one is written.
    auto stored = load_preferences(conn);
    if (!stored) {
      return fail(stored.error());
    }
    if (auto saved = save_preferences_row(conn, preferences, now); !saved) {
      return saved;
    }
    // Unchanged delays leave the reminder state untouched.
    if (preferences.reminder_minutes == stored->reminder_minutes) {
      return {};
    }
    // New delays take effect from now for the task in progress.
    auto active = query_active_task_id(conn);
    if (!active) {
      return fail(active.error());
    }
    if (!*active) {
      return {};
    }
    // Resets the active task's state to stage 0 at the new first delay. Being a plain UPDATE, it
    // creates no row for a task that has none, and unlike arm_reminder it leaves snooze_until and
    // open events as they are.
    auto rebase = sql::Statement::prepare(
        conn, "UPDATE reminder_state SET stage = 0, next_due_at = ?2, last_interaction_at = ?3 "
              "WHERE task_id = ?1");
    if (!rebase || !rebase->bind_text(1, **active) ||
        !rebase->bind_int64(2, now + preferences.reminder_minutes.front() * kMinute) ||
        !rebase->bind_int64(3, now) || !rebase->run()) {
      return fail_db();
    }
    return {};
  });
  if (!written) {
    return fail(written.error());
  }
  return load_snapshot(*this);
}

} // namespace vantoli
