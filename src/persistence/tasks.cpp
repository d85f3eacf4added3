/*
 * Creates, edits and deletes tasks, each in one transaction on the store's connection, and answers
 * the snapshot read after the commit. Every operation naming an existing task first passes
 * check_task_version, which compares the caller's version with the row and gives the task's status
 * to the later steps. An edit rewrites the steps wholesale: the old ones are read, deleted and
 * inserted again in the new order, and find_reusable_step carries over the id and done state of
 * each step whose title survives. A committed edit or delete withdraws a resume offer naming the
 * task.
 */
#include "persistence/tasks.hpp"

#include <list>

#include "persistence/reminder_state.hpp"
#include "persistence/store.hpp"
#include "persistence/task_input.hpp"

namespace vantoli {

// Runs on the caller's open transaction, so the status it answers still holds until that
// transaction ends; only a matching version reaches the status parse.
Result<TaskStatus> check_task_version(sqlite3* db, std::string_view task_id,
                                      std::int64_t expected_version) {
  auto stmt = sql::Statement::prepare(db, "SELECT status, version FROM tasks WHERE id = ?1");
  if (!stmt || !stmt->bind_text(1, task_id)) {
    return fail_db();
  }
  auto row = stmt->step();
  if (!row) {
    return fail_db();
  }
  // The step succeeded but found no row: no task has this id.
  if (!*row) {
    return fail(std::string(kTaskGone));
  }
  auto status = stmt->column_text(0);
  auto version = stmt->column_int64(1);
  if (!status || !version) {
    return fail_db();
  }
  if (*version != expected_version) {
    return fail(std::string(kTaskChanged));
  }
  return parse_task_status(*status);
}

namespace {

constexpr const char* kTaskInsert =
    "INSERT INTO tasks (id, title, note, status, due_at, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, 'todo', ?4, ?5, ?5)";
// Kept by the store and re-bound for each step.
constexpr const char* kStepInsert =
    "INSERT INTO subtasks (id, task_id, title, position, is_done, completed_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

// The same prepared insert serves every step, so it is reset before binding; any failed bind or
// run becomes the database failure.
Status insert_step(sql::Statement& stmt, std::string_view id, std::string_view task_id,
                   std::string_view title, std::int64_t position, bool is_done,
                   const std::optional<Millis>& completed_at) {
  if (!stmt.reset() || !stmt.bind_text(1, id) || !stmt.bind_text(2, task_id) ||
      !stmt.bind_text(3, title) || !stmt.bind_int64(4, position) ||
      !stmt.bind_int64(5, is_done ? 1 : 0) || !stmt.bind_optional_int64(6, completed_at) ||
      !stmt.run()) {
    return fail_db();
  }
  return {};
}

// The first old step, in position order, whose title equals the new one byte for byte; it is
// taken out so that a repeated title matches the next one.
std::optional<Subtask> find_reusable_step(std::list<Subtask>& old_steps, std::string_view title) {
  for (auto it = old_steps.begin(); it != old_steps.end(); ++it) {
    if (it->title == title) {
      Subtask found = std::move(*it);
      // Erasing the match stops a later new step with the same title from claiming the same old
      // id; e.g. old [A, A, B] and new [A, A] reuse both A ids in order, and B is dropped.
      old_steps.erase(it);
      return found;
    }
  }
  return std::nullopt;
}

} // namespace

Result<Snapshot> Store::create_task(TaskInput input, Millis now) {
  if (auto valid = validate_task_input(input); !valid) {
    return fail(valid.error());
  }
  const std::string task_id = new_id();
  sqlite3* conn = db();
  auto written = sql::in_transaction(conn, [&]() -> Status {
    auto task = statements.get(conn, kTaskInsert);
    if (!task || !(*task)->bind_text(1, task_id) || !(*task)->bind_text(2, input.title) ||
        !(*task)->bind_text(3, input.note) || !(*task)->bind_optional_int64(4, input.due_at) ||
        !(*task)->bind_int64(5, now) || !(*task)->run()) {
      return fail_db();
    }
    if (input.subtasks.empty()) {
      return {};
    }
    auto insert = statements.get(conn, kStepInsert);
    if (!insert) {
      return fail_db();
    }
    // Positions follow input order from 0; e.g. three steps get 0, 1 and 2, each with a fresh id.
    for (std::size_t i = 0; i < input.subtasks.size(); ++i) {
      if (auto step = insert_step(**insert, new_id(), task_id, input.subtasks[i],
                                  static_cast<std::int64_t>(i), false, std::nullopt);
          !step) {
        return step;
      }
    }
    return {};
  });
  if (!written) {
    return fail(written.error());
  }
  return load_snapshot(*this);
}

// Preferences are read inside the transaction only because a task in progress gets its reminder
// armed again with the first reminder delay.
Result<Snapshot> Store::update_task(std::string_view id, std::int64_t expected_version,
                                    TaskInput input, Millis now) {
  if (auto valid = validate_task_input(input); !valid) {
    return fail(valid.error());
  }
  sqlite3* conn = db();
  auto written = sql::in_transaction(conn, [&]() -> Status {
    auto status = check_task_version(conn, id, expected_version);
    if (!status) {
      return fail(status.error());
    }
    auto preferences = load_preferences(conn);
    if (!preferences) {
      return fail(preferences.error());
    }
    // A due date set, cleared or moved makes its deadline reminder pending again; SET reads
    // the row as it was before this update.
    auto update = sql::Statement::prepare(
        conn, "UPDATE tasks SET title = ?2, note = ?3, due_at = ?4, "
              "deadline_notified_at = CASE WHEN due_at IS ?4 THEN deadline_notified_at "
              "ELSE NULL END, updated_at = ?5, version = version + 1 WHERE id = ?1");
    if (!update || !update->bind_text(1, id) || !update->bind_text(2, input.title) ||
        !update->bind_text(3, input.note) || !update->bind_optional_int64(4, input.due_at) ||
        !update->bind_int64(5, now) || !update->run()) {
      return fail_db();
    }
    // Reminder events still open for this task are answered as edited.
    if (auto answered = answer_open_events(conn, id, response::kEdited); !answered) {
      return answered;
    }
    // Read before the delete, which removes the only copy of the old ids and done states.
    auto old = load_subtasks(conn, id);
    if (!old) {
      return fail(old.error());
    }
    // A list, so a match can be taken out from anywhere without moving the others.
    std::list<Subtask> old_steps(std::make_move_iterator(old->begin()),
                                 std::make_move_iterator(old->end()));
    auto remove = sql::Statement::prepare(conn, "DELETE FROM subtasks WHERE task_id = ?1");
    if (!remove || !remove->bind_text(1, id) || !remove->run()) {
      return fail_db();
    }
    auto insert = statements.get(conn, kStepInsert);
    if (!insert) {
      return fail_db();
    }
    for (std::size_t i = 0; i < input.subtasks.size(); ++i) {
      const std::string& title = input.subtasks[i];
      const auto position = static_cast<std::int64_t>(i);
      Status step;
      // A kept title keeps its id, done flag and completion time even when it moves; a new or
      // renamed step starts undone with a fresh id.
      if (auto reused = find_reusable_step(old_steps, title)) {
        step = insert_step(**insert, reused->id, id, title, position, reused->is_done,
                           reused->completed_at);
      } else {
        step = insert_step(**insert, new_id(), id, title, position, false, std::nullopt);
      }
      if (!step) {
        return step;
      }
    }
    // The status read before the update; an edit changes no status, so it is still current.
    if (*status == TaskStatus::InProgress) {
      return arm_reminder(conn, id, now, preferences->reminder_minutes.front());
    }
    return {};
  });
  if (!written) {
    return fail(written.error());
  }
  // Only after a commit: a failed edit leaves any resume offer as it was.
  clear_resume_offer_for(id);
  return load_snapshot(*this);
}

Result<Snapshot> Store::delete_task(std::string_view id, std::int64_t expected_version) {
  sqlite3* conn = db();
  auto written = sql::in_transaction(conn, [&]() -> Status {
    if (auto status = check_task_version(conn, id, expected_version); !status) {
      return fail(status.error());
    }
    // Steps, reminder state and reminder events go with the task through the cascade.
    auto remove = sql::Statement::prepare(conn, "DELETE FROM tasks WHERE id = ?1");
    if (!remove || !remove->bind_text(1, id) || !remove->run()) {
      return fail_db();
    }
    return {};
  });
  if (!written) {
    return fail(written.error());
  }
  clear_resume_offer_for(id);
  return load_snapshot(*this);
}

} // namespace vantoli
