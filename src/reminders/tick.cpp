/*
 * Runs one reminder pass over the store. reminder_tick marks a resume after a gap and purges
 * answered events once per local day. It then checks the gates and runs decide_and_write inside
 * one transaction. decide_and_write applies the daily limit and prefers a due stage or resume
 * reminder for the task in progress over the earliest unrecorded deadline. It supersedes that
 * task's open events, writes the new event and, for a stage choice, advances the escalation state.
 * The Store fields last_tick_at, resume_pending and last_purge_day_key carry state from one call
 * to the next.
 */
#include "reminders/tick.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "persistence/reminder_state.hpp"
#include "rules/reminder_rules.hpp"

namespace vantoli {

namespace {

// Milliseconds per minute; every minute setting is multiplied by it before being bound or added to
// an instant.
constexpr std::int64_t kMinute = 60000;

// Times come from the wall clock and may be anything; the arithmetic on them must not wrap.
Millis saturating_add(Millis a, Millis b) {
  Millis out = 0;
  // A positive b can only overflow upward and a negative one downward, so the sign of b picks the
  // bound the result is pinned to.
  if (__builtin_add_overflow(a, b, &out)) {
    return b > 0 ? std::numeric_limits<Millis>::max() : std::numeric_limits<Millis>::min();
  }
  return out;
}

Millis saturating_sub(Millis a, Millis b) {
  Millis out = 0;
  // Subtracting a negative b can only overflow upward and a positive one downward, hence the
  // reversed test.
  if (__builtin_sub_overflow(a, b, &out)) {
    return b < 0 ? std::numeric_limits<Millis>::max() : std::numeric_limits<Millis>::min();
  }
  return out;
}

// Answered events older than 30 days go; open ones stay whatever their age.
Status purge_answered_events(sqlite3* db, Millis now) {
  auto stmt = sql::Statement::prepare(
      db, "DELETE FROM reminder_events WHERE response IS NOT NULL AND emitted_at < ?1");
  // The cutoff is now minus 30 days, saturated, so a now near the type's minimum still gives a
  // usable bound.
  if (!stmt || !stmt->bind_int64(1, saturating_sub(now, kPurgeAgeMs)) || !stmt->run()) {
    return fail_db();
  }
  return {};
}

Status insert_event(sqlite3* db, std::string_view id, std::string_view task_id,
                    std::string_view kind, Millis scheduled_at, Millis now,
                    std::string_view day_key) {
  auto stmt = sql::Statement::prepare(
      db, "INSERT INTO reminder_events (id, task_id, kind, scheduled_at, emitted_at, day_key) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!stmt || !stmt->bind_text(1, id) || !stmt->bind_text(2, task_id) ||
      !stmt->bind_text(3, kind) || !stmt->bind_int64(4, scheduled_at) ||
      !stmt->bind_int64(5, now) || !stmt->bind_text(6, day_key) || !stmt->run()) {
    return fail_db();
  }
  return {};
}

Status escalate(sqlite3* db, std::string_view task_id, std::int64_t stage, Millis next_due,
                Millis now, std::string_view day_key) {
  auto stmt = sql::Statement::prepare(
      db, "UPDATE reminder_state SET stage = ?2, next_due_at = ?3, last_sent_at = ?4, "
          "daily_count = CASE WHEN day_key = ?5 THEN daily_count + 1 ELSE 1 END, day_key = ?5 "
          "WHERE task_id = ?1");
  if (!stmt || !stmt->bind_text(1, task_id) || !stmt->bind_int64(2, stage) ||
      !stmt->bind_int64(3, next_due) || !stmt->bind_int64(4, now) || !stmt->bind_text(5, day_key) ||
      !stmt->run()) {
    return fail_db();
  }
  return {};
}

Status mark_deadline_recorded(sqlite3* db, std::string_view task_id, Millis now) {
  auto stmt =
      sql::Statement::prepare(db, "UPDATE tasks SET deadline_notified_at = ?2 WHERE id = ?1");
  // A non-null deadline_notified_at keeps the task out of kDeadlineQuery, so each due date is
  // reported in one tick only.
  if (!stmt || !stmt->bind_text(1, task_id) || !stmt->bind_int64(2, now) || !stmt->run()) {
    return fail_db();
  }
  return {};
}

// What the steps inside the transaction decided: the reminder to return, if any.
struct Decision {
  std::optional<Notice> notice;
};

Result<Decision> decide_and_write(Store& store, Millis now, const Preferences& preferences,
                                  const std::string& day_key) {
  sqlite3* db = store.db();

  auto counted = count_events_today(db, day_key);
  if (!counted) {
    return fail(counted.error());
  }
  // Coalesced events are not counted. With a limit of 3 and three other events already today, the
  // tick ends here before any write.
  if (*counted >= preferences.daily_limit) {
    return Decision{};
  }

  auto stage_row = query_due_stage_reminder(db);
  if (!stage_row) {
    return fail(stage_row.error());
  }

  auto deadline_query = sql::Statement::prepare(db, kDeadlineQuery);
  // ?1 is the lead in milliseconds: a 30-minute lead binds 1800000, so tasks due within 30
  // minutes, or already past due, match.
  if (!deadline_query ||
      !deadline_query->bind_int64(1, preferences.deadline_lead_minutes * kMinute) ||
      !deadline_query->bind_int64(2, now)) {
    return fail_db();
  }
  auto deadlines = collect_deadline_rows(*deadline_query);
  if (!deadlines) {
    return fail(deadlines.error());
  }

  const bool resume_pending = store.resume_pending;
  std::optional<ReminderCandidate> candidate;
  bool from_stage = false;
  // A stage row beats every deadline when its reminder is due, or at once when a resume is
  // pending, even before next_due_at.
  if (*stage_row && ((*stage_row)->next_due_at <= now || resume_pending)) {
    candidate = stage_candidate(resume_pending, **stage_row);
    from_stage = true;
  } else if (!deadlines->empty()) {
    // Rows come ordered by due date, then id, so the front is the earliest deadline.
    candidate = deadline_candidate(preferences.deadline_lead_minutes, deadlines->front());
  } else {
    return Decision{};
  }

  Notice notice;
  notice.id = new_id();
  notice.task_id = candidate->task_id;
  if (!preferences.privacy_mode) {
    notice.task_title = candidate->title;
  }
  notice.kind = candidate->kind;
  notice.emitted_at = now;
  notice.message = reminder_message(candidate->kind, candidate->title, preferences.privacy_mode);

  // Earlier open events of the chosen task are answered as superseded before the new event is
  // written, within the same transaction.
  if (auto done = supersede_open_events(db, candidate->task_id); !done) {
    return fail(done.error());
  }
  if (auto done = insert_event(db, notice.id, candidate->task_id, candidate->kind,
                               candidate->scheduled_at, now, day_key);
      !done) {
    return fail(done.error());
  }

  if (from_stage) {
    // Stored stage 0 emits "stage_1" and moves to 1. Stage 2 emits "stage_3" and moves to 3. Stage
    // 3 emits "stage_4" and stays at 3. A resume resets to stage 0. at() throws std::out_of_range
    // when reminder_minutes has fewer than stage + 1 entries.
    const std::int64_t stage =
        resume_pending ? 0 : std::min<std::int64_t>((*stage_row)->stage + 1, 3);
    const Millis next_due = saturating_add(
        now, preferences.reminder_minutes.at(static_cast<std::size_t>(stage)) * kMinute);
    if (auto done = escalate(db, candidate->task_id, stage, next_due, now, day_key); !done) {
      return fail(done.error());
    }
  }

  const bool deadline_chosen = candidate->kind == reminder_kind::kDeadline;
  // Every deadline row read is marked recorded, whichever candidate won. The chosen deadline gets
  // no second event; each other row gets a coalesced event for its own task.
  for (const DeadlineRow& row : *deadlines) {
    if (auto done = mark_deadline_recorded(db, row.id, now); !done) {
      return fail(done.error());
    }
    if (deadline_chosen && row.id == candidate->task_id) {
      continue;
    }
    if (auto done =
            insert_event(db, new_id(), row.id, reminder_kind::kCoalesced, row.due_at, now, day_key);
        !done) {
      return fail(done.error());
    }
  }

  return Decision{std::move(notice)};
}

} // namespace

std::string stage_kind(std::int64_t stage_number) {
  return "stage_" + std::to_string(stage_number);
}

Result<std::int64_t> count_events_today(sqlite3* db, std::string_view day_key) {
  auto stmt = sql::Statement::prepare(
      db, "SELECT count(*) FROM reminder_events WHERE day_key = ?1 AND kind <> 'coalesced'");
  if (!stmt || !stmt->bind_text(1, day_key)) {
    return fail_db();
  }
  auto row = stmt->step();
  // A failed step or a missing result row is reported as a database failure rather than a count of
  // zero.
  if (!row || !*row) {
    return fail_db();
  }
  auto count = stmt->column_int64(0);
  if (!count) {
    return fail_db();
  }
  return *count;
}

Result<std::optional<StageRow>> query_due_stage_reminder(sqlite3* db) {
  // The literal status lets the one-active-task index serve the lookup.
  auto stmt = sql::Statement::prepare(
      db, "SELECT t.id, t.title, r.stage, r.next_due_at FROM tasks t "
          "JOIN reminder_state r ON r.task_id = t.id "
          "WHERE t.status = 'in_progress' AND r.next_due_at IS NOT NULL LIMIT 1");
  if (!stmt) {
    return fail_db();
  }
  auto row = stmt->step();
  if (!row) {
    return fail_db();
  }
  // No matching task is an empty optional, not an error.
  if (!*row) {
    return std::optional<StageRow>{};
  }
  auto id = stmt->column_text(0);
  auto title = stmt->column_text(1);
  auto stage = stmt->column_int64(2);
  auto next_due_at = stmt->column_int64(3);
  if (!id || !title || !stage || !next_due_at) {
    return fail_db();
  }
  return std::optional<StageRow>{StageRow{std::move(*id), std::move(*title), *stage, *next_due_at}};
}

Result<std::vector<DeadlineRow>> collect_deadline_rows(sql::Statement& query) {
  std::vector<DeadlineRow> rows;
  // Steps until the statement reports no more rows. Any step or row read failure discards the rows
  // gathered so far.
  for (;;) {
    auto row = query.step();
    if (!row) {
      return fail_db();
    }
    if (!*row) {
      return rows;
    }
    auto deadline = read_deadline_row(query);
    if (!deadline) {
      return fail_db();
    }
    rows.push_back(std::move(*deadline));
  }
}

ReminderCandidate stage_candidate(bool resume_pending, const StageRow& row) {
  return ReminderCandidate{row.id, row.title,
                           resume_pending ? std::string(reminder_kind::kResume)
                                          : stage_kind(row.stage + 1),
                           row.next_due_at};
}

ReminderCandidate deadline_candidate(std::int64_t deadline_lead_minutes, const DeadlineRow& row) {
  // A task due at T with a 30-minute lead gets a scheduled time of T minus 1800000, saturated.
  return ReminderCandidate{row.id, row.title, std::string(reminder_kind::kDeadline),
                           saturating_sub(row.due_at, deadline_lead_minutes * kMinute)};
}

Status supersede_open_events(sqlite3* db, std::string_view task_id) {
  return answer_open_events(db, task_id, response::kSuperseded);
}

Result<std::vector<Notice>> reminder_tick(Store& store, Millis now) {
  // A gap since the previous tick (or a clock that went back) means the user was away.
  if (store.last_tick_at) {
    const Millis previous = *store.last_tick_at;
    // The first tick has no previous instant and never marks a resume. With a previous tick at
    // 1000000 and now at 1130000, the gap of 130000 exceeds 120000, so a resume is marked; a gap
    // of exactly 120000 is not.
    if (now < previous || saturating_sub(now, previous) > kResumeGapMs) {
      if (auto marked = mark_resume(store, now); !marked) {
        return fail(marked.error());
      }
    }
  }
  // Set before any later step can fail, so a failed tick still serves as the previous tick for the
  // next gap check.
  store.last_tick_at = now;

  sqlite3* db = store.db();
  auto preferences = load_preferences(db);
  if (!preferences) {
    return fail(preferences.error());
  }
  auto day_key = local_day_key(now);
  if (!day_key) {
    return fail(day_key.error());
  }

  // Once per local day, before the gates, so that it also runs while reminders are off.
  if (store.last_purge_day_key != *day_key) {
    if (auto purged = purge_answered_events(db, now); !purged) {
      return fail(purged.error());
    }
    // Recorded only after a successful purge, so a failed purge is tried again on the next tick.
    store.last_purge_day_key = *day_key;
  }

  if (reminders_held(now, *preferences)) {
    // A held tick returns before resume_pending is touched, so the resume reminder can still come
    // once the hold ends.
    return std::vector<Notice>{};
  }

  // At the daily limit nothing has been written yet, so ending that transaction by a commit
  // leaves the file as a rollback would.
  auto decision =
      sql::in_transaction(db, [&] { return decide_and_write(store, now, *preferences, *day_key); });
  if (!decision) {
    return fail(decision.error());
  }

  std::vector<Notice> notices;
  if (decision->notice) {
    // Cleared only when a notice came back, so a tick stopped by the limit or with nothing due
    // keeps the pending resume.
    store.resume_pending = false;
    notices.push_back(std::move(*decision->notice));
  }
  return notices;
}

} // namespace vantoli
