/*
 * Hands one unanswered reminder event to the desktop side at most once. deliver_native_reminder
 * works inside one transaction: it loads preferences, reads the event with its task's status,
 * rejects unreadable metadata, checks that the event was never attempted and still fits its task,
 * then delivers and overwrites the metadata with an attemptedAt record.
 */
#include "reminders/delivery.hpp"

#include <nlohmann/json.hpp>

#include "persistence/sqlite.hpp"
#include "records/json_readers.hpp"
#include "rules/reminder_rules.hpp"

namespace vantoli {

namespace {

// Only events with no response yet match, so an answered event reads as no row, and the join drops
// an event whose task row is gone.
constexpr const char* kOpenEventQuery =
    "SELECT e.task_id, e.kind, e.emitted_at, e.metadata, t.title, t.status "
    "FROM reminder_events e JOIN tasks t ON t.id = e.task_id "
    "WHERE e.id = ?1 AND e.response IS NULL";

constexpr const char* kWriteMetadata = "UPDATE reminder_events SET metadata = ?1 WHERE id = ?2";

struct OpenEvent {
  Notice notice;
  std::string status;
  std::string metadata;
};

Result<std::optional<OpenEvent>> read_open_event(sqlite3* db, std::string_view event_id,
                                                 bool privacy_mode) {
  auto query = sql::Statement::prepare(db, kOpenEventQuery);
  if (!query || !query->bind_text(1, event_id)) {
    return fail_db();
  }
  auto row = query->step();
  if (!row) {
    return fail_db();
  }
  // No open event under this id is an empty answer, not a failure.
  if (!*row) {
    return std::optional<OpenEvent>{};
  }
  auto task_id = query->column_text(0);
  auto kind = query->column_text(1);
  auto emitted_at = query->column_int64(2);
  auto metadata = query->column_text(3);
  auto title = query->column_text(4);
  auto status = query->column_text(5);
  if (!task_id || !kind || !emitted_at || !metadata || !title || !status) {
    return fail_db();
  }
  OpenEvent event;
  event.notice.id = std::string(event_id);
  event.notice.task_id = std::move(*task_id);
  // Under privacy mode the title stays unset, so the notice's JSON leaves its key out; the message
  // still receives the title, along with the mode.
  if (!privacy_mode) {
    event.notice.task_title = *title;
  }
  event.notice.kind = std::move(*kind);
  event.notice.emitted_at = *emitted_at;
  event.notice.message = reminder_message(event.notice.kind, *title, privacy_mode);
  event.status = std::move(*status);
  event.metadata = std::move(*metadata);
  return std::optional<OpenEvent>{std::move(event)};
}

} // namespace

std::string reminder_log_unreadable() {
  return std::string(kReminderLogUnreadableText);
}

bool reminder_deliverable(std::string_view kind, std::string_view task_status) {
  if (kind == "stage_1" || kind == "stage_2" || kind == "stage_3" || kind == "stage_4" ||
      kind == "resume") {
    return task_status == "in_progress";
  }
  if (kind == "deadline") {
    return task_status != "done";
  }
  return false;
}

// For 1000 and true this gives {"attemptedAt":1000,"delivery":"accepted_by_adapter"}.
std::string delivery_metadata(Millis attempted_at, bool accepted) {
  return "{\"attemptedAt\":" + std::to_string(attempted_at) + ",\"delivery\":\"" +
         (accepted ? "accepted_by_adapter" : "failed") + "\"}";
}

Result<bool> deliver_native_reminder(Store& store, std::string_view event_id, Millis now,
                                     Desktop& desktop) {
  sqlite3* db = store.db();
  return sql::in_transaction(db, [&]() -> Result<bool> {
    auto preferences = load_preferences(db);
    if (!preferences) {
      return fail(std::move(preferences.error()));
    }
    // Held reminders answer false without reading or writing the event, so it stays open for a
    // later call.
    if (reminders_held(now, *preferences)) {
      return false;
    }
    auto event = read_open_event(db, event_id, preferences->privacy_mode);
    if (!event) {
      return fail(std::move(event.error()));
    }
    if (!*event) {
      return false;
    }
    const std::string& text = (*event)->metadata;
    auto metadata = nlohmann::json::parse(text, nullptr, false);
    // With exceptions off, a parse error yields a discarded value instead of throwing; that, or
    // bytes the parser would skip, fails the whole transaction.
    if (metadata.is_discarded() || has_bytes_the_parser_skips(text)) {
      return fail(reminder_log_unreadable());
    }
    // Once attempted, never again: the key alone is enough, whatever it holds.
    bool attempted = metadata.is_object() && metadata.contains("attemptedAt");
    if (attempted || !reminder_deliverable((*event)->notice.kind, (*event)->status)) {
      return false;
    }
    // A refused delivery still writes attemptedAt, with "failed", so the event is not handed over
    // again.
    bool accepted = desktop.deliver_reminder((*event)->notice, *preferences).has_value();
    auto write = sql::Statement::prepare(db, kWriteMetadata);
    if (!write || !write->bind_text(1, delivery_metadata(now, accepted)) ||
        !write->bind_text(2, event_id) || !write->run()) {
      return fail_db();
    }
    return true;
  });
}

} // namespace vantoli
