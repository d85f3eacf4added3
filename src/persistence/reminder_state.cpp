/*
 * Writes the per-task reminder_state row and answers the task's open reminder_events. Arming and
 * closing both write the state first and answer events second, each stopping at the first failure
 * and leaving the rollback to the caller's transaction.
 */
#include "persistence/reminder_state.hpp"

#include "persistence/sqlite.hpp"

namespace vantoli {

namespace {
// Milliseconds in a minute, for turning a delay in minutes into a Millis offset.
constexpr std::int64_t kMinute = 60000;
} // namespace

Status answer_open_events(sqlite3* db, std::string_view task_id, std::string_view response) {
  auto stmt = sql::Statement::prepare(
      db, "UPDATE reminder_events SET response = ?2 WHERE task_id = ?1 AND response IS NULL");
  if (!stmt || !stmt->bind_text(1, task_id) || !stmt->bind_text(2, response) || !stmt->run()) {
    return fail_db();
  }
  return {};
}

Status arm_reminder(sqlite3* db, std::string_view task_id, Millis now, std::int64_t minutes) {
  auto stmt = sql::Statement::prepare(
      db, "INSERT INTO reminder_state (task_id, stage, next_due_at, last_interaction_at, "
          "snooze_until) VALUES (?1, 0, ?2, ?3, NULL) "
          "ON CONFLICT(task_id) DO UPDATE SET stage = 0, next_due_at = excluded.next_due_at, "
          "last_interaction_at = excluded.last_interaction_at, snooze_until = NULL");
  // Example: now = 1000 and minutes = 20 give next_due_at = 1000 + 20 × 60000 = 1201000.
  if (!stmt || !stmt->bind_text(1, task_id) || !stmt->bind_int64(2, now + minutes * kMinute) ||
      !stmt->bind_int64(3, now) || !stmt->run()) {
    return fail_db();
  }
  // Events are answered only after the state write succeeds, and always with `interaction`,
  // whatever triggered the arming.
  return answer_open_events(db, task_id, response::kInteraction);
}

Status close_reminder(sqlite3* db, std::string_view task_id, Millis now,
                      std::string_view response) {
  // A plain UPDATE: a task with no state row stays without one, and zero changed rows is not an
  // error.
  auto stmt = sql::Statement::prepare(db, "UPDATE reminder_state SET next_due_at = NULL, "
                                          "last_interaction_at = ?2, snooze_until = NULL "
                                          "WHERE task_id = ?1");
  if (!stmt || !stmt->bind_text(1, task_id) || !stmt->bind_int64(2, now) || !stmt->run()) {
    return fail_db();
  }
  return answer_open_events(db, task_id, response);
}

} // namespace vantoli
