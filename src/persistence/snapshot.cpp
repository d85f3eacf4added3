/*
 * Builds the read model the interface shows: every task with its steps, the preferences, and the
 * newest open reminder events as notices, plus which in-progress task may be offered for resuming.
 * Typed row readers turn statement columns into records and fail on any column of an unexpected
 * storage class. load_snapshot drives them in that order. A failure anywhere returns the database
 * message, except a preferences failure, whose own message is passed on. The file also holds small
 * status queries used by the write operations, and mark_resume, which records the active task in
 * the store and stamps last_resume_at in session_state.
 */
#include "persistence/store.hpp"
#include "rules/reminder_rules.hpp"

namespace vantoli {

namespace {

// Newest tasks first, with id breaking created_at ties so the order is stable; the column order
// matches the indices read_task_row reads.
constexpr const char* kTasksQuery =
    "SELECT id, title, note, status, due_at, started_at, paused_at, completed_at, created_at, "
    "updated_at, version FROM tasks ORDER BY created_at DESC, id ASC";

// Only open events, joined to their task for the title, newest first and capped at 20; an event
// whose task row is gone drops out of the join.
constexpr const char* kNoticesQuery =
    "SELECT e.id, e.task_id, e.kind, e.emitted_at, t.title FROM reminder_events e "
    "JOIN tasks t ON t.id = e.task_id WHERE e.response IS NULL "
    "ORDER BY e.emitted_at DESC, e.id ASC LIMIT 20";

// Reads one column into a field, or leaves the enclosing reader with the failure.
#define VANTOLI_READ(target, expr)                                                                 \
  do {                                                                                             \
    auto value_ = (expr);                                                                          \
    if (!value_) {                                                                                 \
      return fail_db();                                                                            \
    }                                                                                              \
    target = std::move(*value_);                                                                   \
  } while (false)

// Runs a query whose first row's first column is a text, or no row at all.
Result<std::optional<std::string>> query_first_text(sqlite3* db, const char* text,
                                                    std::optional<std::string_view> param) {
  auto stmt = sql::Statement::prepare(db, text);
  if (!stmt) {
    return fail_db();
  }
  // The single parameter, when given, is bound to ?1.
  if (param && !stmt->bind_text(1, *param)) {
    return fail_db();
  }
  auto row = stmt->step();
  if (!row) {
    return fail_db();
  }
  // No row is a success holding an empty optional, kept apart from a failure.
  if (!*row) {
    return std::optional<std::string>();
  }
  auto value = stmt->column_text(0);
  if (!value) {
    return fail_db();
  }
  return std::optional<std::string>(std::move(*value));
}

} // namespace

// Exact, case-sensitive match against the four stored names; any other text fails.
Result<TaskStatus> parse_task_status(std::string_view text) {
  if (text == "todo") {
    return TaskStatus::Todo;
  }
  if (text == "in_progress") {
    return TaskStatus::InProgress;
  }
  if (text == "paused") {
    return TaskStatus::Paused;
  }
  if (text == "done") {
    return TaskStatus::Done;
  }
  return fail(std::string(kUnknownTaskStatus));
}

// Columns follow kTasksQuery, 0 for id through 10 for version; the four nullable times are read as
// optionals, and created_at, updated_at and version must be integers.
Result<Task> read_task_row(const sql::Statement& row) {
  Task task;
  VANTOLI_READ(task.id, row.column_text(0));
  VANTOLI_READ(task.title, row.column_text(1));
  VANTOLI_READ(task.note, row.column_text(2));
  std::string status;
  VANTOLI_READ(status, row.column_text(3));
  auto parsed = parse_task_status(status);
  if (!parsed) {
    // A status the schema would refuse means the file was changed from outside.
    return fail_db();
  }
  task.status = *parsed;
  VANTOLI_READ(task.due_at, row.column_optional_int64(4));
  VANTOLI_READ(task.started_at, row.column_optional_int64(5));
  VANTOLI_READ(task.paused_at, row.column_optional_int64(6));
  VANTOLI_READ(task.completed_at, row.column_optional_int64(7));
  VANTOLI_READ(task.created_at, row.column_int64(8));
  VANTOLI_READ(task.updated_at, row.column_int64(9));
  VANTOLI_READ(task.version, row.column_int64(10));
  return task;
}

// Reads columns 0 to 5 as id, task_id, title, position, is_done and completed_at.
Result<Subtask> read_subtask_row(const sql::Statement& row) {
  Subtask step;
  VANTOLI_READ(step.id, row.column_text(0));
  VANTOLI_READ(step.task_id, row.column_text(1));
  VANTOLI_READ(step.title, row.column_text(2));
  VANTOLI_READ(step.position, row.column_int64(3));
  std::int64_t done = 0;
  VANTOLI_READ(done, row.column_int64(4));
  // Any nonzero integer counts as done.
  step.is_done = done != 0;
  VANTOLI_READ(step.completed_at, row.column_optional_int64(5));
  return step;
}

// Columns follow kNoticesQuery. The title feeds the message in both modes but is kept on the
// notice only when privacy mode is off.
Result<Notice> read_notice_row(const sql::Statement& row, bool privacy_mode) {
  Notice notice;
  VANTOLI_READ(notice.id, row.column_text(0));
  VANTOLI_READ(notice.task_id, row.column_text(1));
  VANTOLI_READ(notice.kind, row.column_text(2));
  VANTOLI_READ(notice.emitted_at, row.column_int64(3));
  std::string title;
  VANTOLI_READ(title, row.column_text(4));
  notice.message = reminder_message(notice.kind, title, privacy_mode);
  if (!privacy_mode) {
    notice.task_title = std::move(title);
  }
  return notice;
}

Result<DeadlineRow> read_deadline_row(const sql::Statement& row) {
  DeadlineRow deadline;
  VANTOLI_READ(deadline.id, row.column_text(0));
  VANTOLI_READ(deadline.title, row.column_text(1));
  VANTOLI_READ(deadline.due_at, row.column_int64(2));
  return deadline;
}

#undef VANTOLI_READ

// Reuses a prepared step query: reset and clear its bindings, bind the task id to ?1, then collect
// rows until the statement finishes. Any step or row failure discards the partial list.
Result<std::vector<Subtask>> load_subtasks(sql::Statement& query, std::string_view task_id) {
  if (!query.reset() || !query.bind_text(1, task_id)) {
    return fail_db();
  }
  std::vector<Subtask> steps;
  for (;;) {
    auto row = query.step();
    if (!row) {
      return fail_db();
    }
    if (!*row) {
      return steps;
    }
    auto step = read_subtask_row(query);
    if (!step) {
      return fail_db();
    }
    steps.push_back(std::move(*step));
  }
}

// Single-task form that prepares its own statement.
Result<std::vector<Subtask>> load_subtasks(sqlite3* db, std::string_view task_id) {
  auto query = sql::Statement::prepare(db, kSubtasksQuery);
  if (!query) {
    return fail_db();
  }
  return load_subtasks(*query, task_id);
}

// The remembered id counts only if it names a task in this list that is still in progress;
// otherwise nothing is offered.
std::optional<std::string> find_resume_task(const std::optional<std::string>& resume_task_id,
                                            const std::vector<Task>& tasks) {
  if (!resume_task_id) {
    return std::nullopt;
  }
  for (const Task& task : tasks) {
    if (task.id == *resume_task_id && task.status == TaskStatus::InProgress) {
      return task.id;
    }
  }
  return std::nullopt;
}

Result<Snapshot> load_snapshot(const Store& store) {
  sqlite3* db = store.db();
  Snapshot snapshot;
  {
    // One step query for the whole snapshot, re-bound per task, so the cost grows linearly.
    // Each task's steps are read while the task query is still running: SQLite then keeps the
    // one read it began for that query instead of beginning and ending one per task.
    auto tasks = sql::Statement::prepare(db, kTasksQuery);
    auto steps = sql::Statement::prepare(db, kSubtasksQuery);
    if (!tasks || !steps) {
      return fail_db();
    }
    for (;;) {
      auto row = tasks->step();
      if (!row) {
        return fail_db();
      }
      // End of tasks; both statements are finalised at the closing brace, before the later queries
      // run.
      if (!*row) {
        break;
      }
      auto task = read_task_row(*tasks);
      if (!task) {
        return fail_db();
      }
      auto list = load_subtasks(*steps, task->id);
      if (!list) {
        return fail_db();
      }
      task->subtasks = std::move(*list);
      snapshot.tasks.push_back(std::move(*task));
    }
  }
  // Read after the tasks and before the notices, because privacy mode decides how each notice's
  // message is built.
  auto preferences = load_preferences(db);
  if (!preferences) {
    // Keeps the preferences' own message (invalid or unreadable) instead of replacing it with the
    // database one.
    return fail(std::move(preferences.error()));
  }
  snapshot.preferences = std::move(*preferences);
  {
    auto notices = sql::Statement::prepare(db, kNoticesQuery);
    if (!notices) {
      return fail_db();
    }
    for (;;) {
      auto row = notices->step();
      if (!row) {
        return fail_db();
      }
      if (!*row) {
        break;
      }
      auto notice = read_notice_row(*notices, snapshot.preferences.privacy_mode);
      if (!notice) {
        return fail_db();
      }
      snapshot.notices.push_back(std::move(*notice));
    }
  }
  // Checked against the tasks just loaded, so a task finished or deleted since mark_resume is not
  // offered.
  snapshot.resume_task_id = find_resume_task(store.resume_task_id, snapshot.tasks);
  return snapshot;
}

Result<std::optional<std::string>> query_task_status(sqlite3* db, std::string_view task_id) {
  return query_first_text(db, "SELECT status FROM tasks WHERE id = ?1", task_id);
}

Result<std::optional<std::string>> query_active_task_id(sqlite3* db) {
  // Returns the first in_progress row only; if several exist, SQLite decides which comes first.
  return query_first_text(db, "SELECT id FROM tasks WHERE status = 'in_progress'", std::nullopt);
}

// Sets the store's in-memory resume fields and tick time before the session_state write, so they
// are already changed even if that write fails.
Status mark_resume(Store& store, Millis now) {
  auto active = query_active_task_id(store.db());
  if (!active) {
    return fail_db();
  }
  // Captured before the optional is moved into the store.
  const bool pending = active->has_value();
  store.resume_task_id = std::move(*active);
  store.resume_pending = pending;
  store.last_tick_at = now;

  auto stmt = sql::Statement::prepare(
      store.db(), "INSERT INTO session_state (key, value) VALUES ('last_resume_at', ?1) "
                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  // Stored as decimal text in the value column.
  if (!stmt || !stmt->bind_text(1, std::to_string(now)) || !stmt->run()) {
    return fail_db();
  }
  return {};
}

} // namespace vantoli
