#include "persistence/answers.hpp"

#include <utility>

#include "persistence/store.hpp"

namespace vantoli {
namespace {

struct AnswerableTask {
  std::string id;
  std::int64_t version = 0;
};

// The task of an open stage reminder whose task is in progress; none for any other reminder.
// The statement is finalised on return, before the answer writes.
Result<std::optional<AnswerableTask>> find_answerable(sqlite3* db, std::string_view event_id) {
  auto lookup = sql::Statement::prepare(
      db, "SELECT t.id, t.version FROM reminder_events e JOIN tasks t ON t.id = e.task_id "
          "WHERE e.id = ?1 AND e.response IS NULL AND e.kind LIKE 'stage%' "
          "AND t.status = 'in_progress'");
  if (!lookup || !lookup->bind_text(1, event_id)) {
    return fail_db();
  }
  auto row = lookup->step();
  if (!row) {
    return fail_db();
  }
  if (!*row) {
    return std::nullopt;
  }
  auto task_id = lookup->column_text(0);
  auto version = lookup->column_int64(1);
  if (!task_id || !version) {
    return fail_db();
  }
  return AnswerableTask{std::move(*task_id), *version};
}

std::expected<Snapshot, AnswerFailure> refused(Result<Snapshot> outcome) {
  if (!outcome) {
    return std::unexpected(AnswerFailure{AnswerFailure::Kind::other, std::move(outcome.error())});
  }
  return std::move(*outcome);
}

} // namespace

std::expected<Snapshot, AnswerFailure>
Store::answer_native_reminder(std::string_view id, std::string_view answer, Millis now) {
  // The store lock is held to the end, so the version read here is still the one the
  // transition checks.
  auto task = find_answerable(db(), id);
  if (!task) {
    return std::unexpected(AnswerFailure{AnswerFailure::Kind::other, std::move(task.error())});
  }
  if (!*task) {
    return std::unexpected(AnswerFailure{AnswerFailure::Kind::stale, std::string(kStaleReminder)});
  }
  if (answer == "still_on") {
    return refused(acknowledge_reminder((*task)->id, 20, now));
  }
  if (answer == "pause" || answer == "complete") {
    return refused(transition_task((*task)->id, (*task)->version, answer, false, now));
  }
  if (answer == "dismiss") {
    return refused(dismiss_notice(id));
  }
  return refused(fail(std::string(kUnknownAnswer)));
}

} // namespace vantoli
