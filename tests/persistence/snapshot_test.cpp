/*
 * Tests load_snapshot, which gathers in one read the tasks with their steps, the open reminder
 * notices, the preferences and the resume offer; the smaller queries and mark_resume are tested
 * alongside it. The fixture inserts rows with raw SQL so a test can set any column, including
 * values the schema's CHECKs refuse while those are switched off. Several tests damage one row or
 * drop tables to show that a single unreadable row or missing table fails the whole call with
 * kDatabaseUnavailable. mark_resume changes both the store's fields and the session_state table,
 * and the tests fix what happens when each step fails.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "persistence/store.hpp"
#include "support/store_test.hpp"

namespace vantoli {
namespace {

class SnapshotStore : public testing::StoreTest {
protected:
  // id, title and status go into the SQL as they are, between single quotes; created_at also
  // serves as updated_at.
  void add_task(const std::string& id, Millis created_at, const std::string& status = "todo",
                const std::string& title = "Tâche") {
    exec("INSERT INTO tasks (id, title, status, created_at, updated_at) VALUES ('" + id + "', '" +
         title + "', '" + status + "', " + std::to_string(created_at) + ", " +
         std::to_string(created_at) + ")");
  }
  // response is spliced in as SQL, so callers pass NULL for an open event or a quoted literal such
  // as 'interaction'.
  void add_event(const std::string& id, const std::string& task, const std::string& kind,
                 Millis emitted_at, const std::string& response = "NULL") {
    exec("INSERT INTO reminder_events (id, task_id, kind, scheduled_at, emitted_at, response, "
         "day_key) VALUES ('" +
         id + "', '" + task + "', '" + kind + "', 0, " + std::to_string(emitted_at) + ", " +
         response + ", '2026-01-01')");
  }
  std::vector<std::string> session_rows() {
    std::vector<std::string> out;
    auto stmt = sql::Statement::prepare(db(), "SELECT key || '=' || value FROM session_state");
    while (stmt->step().value()) {
      out.push_back(stmt->column_text(0).value());
    }
    return out;
  }
};

// The change counter must not move: a snapshot of an empty store writes nothing, not even the
// default preferences.
TEST_F(SnapshotStore, EmptyDatabase) {
  const auto changes = sqlite3_total_changes64(db());
  auto snapshot = load_snapshot(store());
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_TRUE(snapshot->tasks.empty());
  EXPECT_TRUE(snapshot->notices.empty());
  EXPECT_EQ(snapshot->preferences, default_preferences());
  EXPECT_FALSE(snapshot->resume_task_id);
  EXPECT_EQ(sqlite3_total_changes64(db()), changes);
}

// Newest created_at first, ties by ascending id: z at 200, then a and b at 100, then c at 50.
TEST_F(SnapshotStore, TasksNewestFirstThenByIdAndEveryColumn) {
  add_task("b", 100);
  add_task("a", 100);
  add_task("c", 50);
  add_task("z", 200);
  exec("UPDATE tasks SET note = 'Où j''en étais', due_at = 0, started_at = 1, paused_at = 2, "
       "completed_at = 3, updated_at = 4, version = 9, status = 'done' WHERE id = 'c'");
  auto snapshot = load_snapshot(store());
  ASSERT_TRUE(snapshot) << snapshot.error();
  std::vector<std::string> ids;
  for (const Task& task : snapshot->tasks) {
    ids.push_back(task.id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"z", "a", "b", "c"}));

  const Task& c = snapshot->tasks[3];
  EXPECT_EQ(c.title, "Tâche");
  EXPECT_EQ(c.note, "Où j'en étais");
  EXPECT_EQ(c.status, TaskStatus::Done);
  EXPECT_EQ(c.due_at, 0);
  EXPECT_EQ(c.started_at, 1);
  EXPECT_EQ(c.paused_at, 2);
  EXPECT_EQ(c.completed_at, 3);
  EXPECT_EQ(c.created_at, 50);
  EXPECT_EQ(c.updated_at, 4);
  EXPECT_EQ(c.version, 9);
  const Task& z = snapshot->tasks[0];
  // Columns left NULL come back as empty optionals, and a NULL note comes back as an empty string.
  EXPECT_FALSE(z.due_at || z.started_at || z.paused_at || z.completed_at);
  EXPECT_EQ(z.note, "");
}

// The steps are inserted out of order and must come back sorted by position under their own task;
// t is second because u was created later.
TEST_F(SnapshotStore, StepsComeByPosition) {
  add_task("t", 1);
  add_task("u", 2);
  exec("INSERT INTO subtasks (id, task_id, title, position, is_done, completed_at) VALUES "
       "('s2', 't', 'Trois', 2, 0, NULL), ('s0', 't', 'Un', 0, 1, 77), "
       "('s1', 't', 'Deux', 1, 1, NULL), ('x0', 'u', 'Autre', 0, 0, NULL)");
  auto snapshot = load_snapshot(store());
  ASSERT_TRUE(snapshot) << snapshot.error();
  const Task& t = snapshot->tasks[1];
  ASSERT_EQ(t.id, "t");
  ASSERT_EQ(t.subtasks.size(), 3u);
  EXPECT_EQ(t.subtasks[0].id, "s0");
  EXPECT_EQ(t.subtasks[0].task_id, "t");
  EXPECT_EQ(t.subtasks[0].title, "Un");
  EXPECT_TRUE(t.subtasks[0].is_done);
  EXPECT_EQ(t.subtasks[0].completed_at, 77);
  EXPECT_EQ(t.subtasks[1].id, "s1");
  EXPECT_TRUE(t.subtasks[1].is_done);
  // is_done and completed_at are read separately, so a done step may have no completion time.
  EXPECT_FALSE(t.subtasks[1].completed_at);
  EXPECT_EQ(t.subtasks[2].position, 2);
  EXPECT_FALSE(t.subtasks[2].is_done);
  ASSERT_EQ(snapshot->tasks[0].subtasks.size(), 1u);
  EXPECT_EQ(snapshot->tasks[0].subtasks[0].id, "x0");

  auto alone = load_subtasks(db(), "t");
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->size(), 3u);
  // An unknown task gives an empty list, not an error.
  EXPECT_TRUE(load_subtasks(db(), "missing").value().empty());
}

// There are 25 open stage_1 events at 1000 to 1024, one answered event and three more open ones at
// 4000 and 3000. Notices take only open events, newest emitted_at first, ties by ascending id,
// capped at 20: co, r1, r2, then e24 down to e08, which makes 3 + 17 = 20.
TEST_F(SnapshotStore, NoticesAreTheTwentyNewestOpenEvents) {
  add_task("t", 1, "in_progress", "Écrire « le » rapport");
  for (int i = 0; i < 25; ++i) {
    char id[8];
    std::snprintf(id, sizeof id, "e%02d", i);
    add_event(id, "t", "stage_1", 1000 + i);
  }
  add_event("answered", "t", "stage_2", 5000, "'interaction'");
  add_event("co", "t", "coalesced", 4000);
  add_event("r2", "t", "resume", 3000);
  add_event("r1", "t", "resume", 3000); // same time: ids ascending

  auto snapshot = load_snapshot(store());
  ASSERT_TRUE(snapshot) << snapshot.error();
  ASSERT_EQ(snapshot->notices.size(), 20u);
  EXPECT_EQ(snapshot->notices[0].id, "co");
  EXPECT_EQ(snapshot->notices[0].kind, "coalesced");
  // The message wraps the title in guillemets and keeps any the title already contains.
  EXPECT_EQ(snapshot->notices[0].message,
            "Une échéance est prévue pour « Écrire « le » rapport ». Tu souhaites la regarder ?");
  EXPECT_EQ(snapshot->notices[1].id, "r1");
  EXPECT_EQ(snapshot->notices[2].id, "r2");
  EXPECT_EQ(snapshot->notices[2].message, "Tu veux reprendre « Écrire « le » rapport » ?");
  EXPECT_EQ(snapshot->notices[3].id, "e24");
  EXPECT_EQ(snapshot->notices[3].emitted_at, 1024);
  EXPECT_EQ(snapshot->notices[3].task_id, "t");
  EXPECT_EQ(snapshot->notices[3].task_title, "Écrire « le » rapport");
  EXPECT_EQ(snapshot->notices[3].message, "Tu es toujours sur « Écrire « le » rapport » ?");
  EXPECT_EQ(snapshot->notices[19].id, "e08");
}

// With privacy_mode saved, notices carry no task title and a generic message.
TEST_F(SnapshotStore, PrivacyModeLeavesTheTitleOut) {
  add_task("t", 1, "todo", "Secret");
  add_event("e", "t", "deadline", 10);
  Preferences p = default_preferences();
  p.privacy_mode = true;
  ASSERT_TRUE(save_preferences_row(db(), p, 1));
  auto snapshot = load_snapshot(store());
  ASSERT_TRUE(snapshot) << snapshot.error();
  ASSERT_EQ(snapshot->notices.size(), 1u);
  EXPECT_FALSE(snapshot->notices[0].task_title);
  EXPECT_EQ(snapshot->notices[0].message, "Une tâche attend votre attention dans Vantoli.");
  EXPECT_TRUE(snapshot->preferences.privacy_mode);
}

// A stored record with missing keys is unreadable, while a complete one with dailyLimit 0 is
// invalid; load_snapshot passes either message through unchanged.
TEST_F(SnapshotStore, PreferenceFailuresAreTheSnapshotsMessage) {
  exec("INSERT INTO preferences VALUES ('settings', '{\"dailyLimit\":0}', 1)");
  EXPECT_EQ(load_snapshot(store()).error(), kSettingsUnreadable);
  Preferences p = default_preferences();
  ASSERT_TRUE(save_preferences_row(db(), p, 1));
  exec("UPDATE preferences SET value = replace(value, '\"dailyLimit\":12', '\"dailyLimit\":0')");
  EXPECT_EQ(load_snapshot(store()).error(), kSettingsInvalid);
}

TEST_F(SnapshotStore, ARowThatDoesNotReadFailsTheWholeSnapshot) {
  for (const std::string& damage : {
           std::string("UPDATE tasks SET status = 'archived'"),
           std::string("UPDATE tasks SET due_at = 'demain'"),
           std::string("UPDATE tasks SET title = x'41'"),
           std::string("INSERT INTO subtasks (id, task_id, title, position) "
                       "VALUES ('s', 't', 'S', 'premier')"),
           std::string("INSERT INTO reminder_events (id, task_id, kind, scheduled_at, emitted_at, "
                       "day_key) VALUES ('e', 't', 'stage_1', 0, 'hier', '')"),
       }) {
    SCOPED_TRACE(damage);
    exec("DELETE FROM tasks");
    add_task("t", 1);
    add_task("ok", 2);
    // Each round rebuilds the two tasks and turns CHECK constraints off just long enough to store
    // one value of the wrong kind; the bad row is not skipped, and the whole snapshot fails.
    exec("PRAGMA ignore_check_constraints=ON");
    exec(damage);
    exec("PRAGMA ignore_check_constraints=OFF");
    EXPECT_EQ(load_snapshot(store()).error(), kDatabaseUnavailable);
  }
}

TEST_F(SnapshotStore, StatusTexts) {
  EXPECT_EQ(parse_task_status("todo").value(), TaskStatus::Todo);
  EXPECT_EQ(parse_task_status("in_progress").value(), TaskStatus::InProgress);
  EXPECT_EQ(parse_task_status("paused").value(), TaskStatus::Paused);
  EXPECT_EQ(parse_task_status("done").value(), TaskStatus::Done);
  // Only the four exact lower-case texts parse; another case, a trailing space, the empty text or
  // a hyphen each give kUnknownTaskStatus.
  for (std::string_view bad : {"Todo", "done ", "", "in-progress"}) {
    EXPECT_EQ(parse_task_status(bad).error(), kUnknownTaskStatus) << bad;
  }

  add_task("t", 1, "paused");
  exec("PRAGMA ignore_check_constraints=ON");
  add_task("odd", 2, "archived");
  exec("PRAGMA ignore_check_constraints=OFF");
  // query_task_status gives the stored text as is, even one parse_task_status refuses, and an
  // empty optional rather than an error for a missing task.
  EXPECT_EQ(query_task_status(db(), "t").value(), "paused");
  EXPECT_EQ(query_task_status(db(), "odd").value(), "archived");
  EXPECT_EQ(query_task_status(db(), "missing").value(), std::nullopt);
}

// Only an in_progress task counts as active, so a paused one gives no id.
TEST_F(SnapshotStore, ActiveTaskQuery) {
  add_task("a", 1, "paused");
  EXPECT_EQ(query_active_task_id(db()).value(), std::nullopt);
  add_task("b", 2, "in_progress");
  EXPECT_EQ(query_active_task_id(db()).value(), "b");
  exec("DROP TABLE subtasks; DROP TABLE reminder_state; DROP TABLE reminder_events; "
       "DROP TABLE tasks");
  EXPECT_EQ(query_active_task_id(db()).error(), kDatabaseUnavailable);
  EXPECT_EQ(query_task_status(db(), "a").error(), kDatabaseUnavailable);
}

TEST_F(SnapshotStore, DeadlineRowReader) {
  add_task("t", 1, "todo", "Rendre");
  exec("UPDATE tasks SET due_at = 5000");
  auto stmt = sql::Statement::prepare(db(), "SELECT id, title, due_at FROM tasks");
  ASSERT_TRUE(stmt && stmt->step().value());
  // Reads columns 0, 1 and 2 of the current row as id, title and due time; a NULL due time gives
  // no row.
  auto row = read_deadline_row(*stmt);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->id, "t");
  EXPECT_EQ(row->title, "Rendre");
  EXPECT_EQ(row->due_at, 5000);

  auto null_due = sql::Statement::prepare(db(), "SELECT id, title, NULL FROM tasks");
  ASSERT_TRUE(null_due && null_due->step().value());
  EXPECT_FALSE(read_deadline_row(*null_due));
}

// mark_resume offers the in_progress task, marks the offer pending, keeps the time in last_tick_at
// and writes it as the only session_state row.
TEST_F(SnapshotStore, MarkResumeOffersTheTaskInProgress) {
  add_task("a", 1, "in_progress");
  add_task("b", 2, "todo");
  ASSERT_TRUE(mark_resume(store(), 1700000000000));
  EXPECT_EQ(store().resume_task_id, "a");
  EXPECT_TRUE(store().resume_pending);
  EXPECT_EQ(store().last_tick_at, 1700000000000);
  EXPECT_EQ(session_rows(), (std::vector<std::string>{"last_resume_at=1700000000000"}));
  EXPECT_EQ(load_snapshot(store()).value().resume_task_id, "a");

  // The offered task is no longer in progress: nothing offered, the field is kept.
  exec("UPDATE tasks SET status = 'paused' WHERE id = 'a'");
  // The snapshot offers the stored id only while it names a task still in progress, and leaves the
  // store's field as it was when it does not.
  EXPECT_FALSE(load_snapshot(store()).value().resume_task_id);
  EXPECT_EQ(store().resume_task_id, "a");
  store().resume_task_id = "gone";
  EXPECT_FALSE(load_snapshot(store()).value().resume_task_id);
  EXPECT_EQ(store().resume_task_id, "gone");

  // No task in progress: the offer is cleared, the time still written, in one row.
  ASSERT_TRUE(mark_resume(store(), -5));
  // With no task in progress, the offer and its pending flag are cleared; the negative time is
  // still kept and replaces the earlier row.
  EXPECT_FALSE(store().resume_task_id);
  EXPECT_FALSE(store().resume_pending);
  EXPECT_EQ(store().last_tick_at, -5);
  EXPECT_EQ(session_rows(), (std::vector<std::string>{"last_resume_at=-5"}));
}

TEST_F(SnapshotStore, MarkResumeFailures) {
  add_task("a", 1, "in_progress");
  // Writing the time fails: the fields are already set.
  exec("DROP TABLE session_state");
  // The fields are set before the session_state write, so a failed write leaves them already
  // changed.
  EXPECT_EQ(mark_resume(store(), 10).error(), kDatabaseUnavailable);
  EXPECT_EQ(store().resume_task_id, "a");
  EXPECT_TRUE(store().resume_pending);
  EXPECT_EQ(store().last_tick_at, 10);

  // Reading the task in progress fails: nothing changes.
  exec("DROP TABLE subtasks; DROP TABLE reminder_state; DROP TABLE reminder_events; "
       "DROP TABLE tasks");
  // The in-progress query runs first, and when it fails none of the fields change, so last_tick_at
  // stays 10.
  EXPECT_EQ(mark_resume(store(), 20).error(), kDatabaseUnavailable);
  EXPECT_EQ(store().resume_task_id, "a");
  EXPECT_EQ(store().last_tick_at, 10);
}

// The resume id has to match a task exactly, case included, and that task has to be in progress;
// no id gives no task.
TEST(FindResumeTask, NeedsTheSameTaskInProgress) {
  std::vector<Task> tasks(2);
  tasks[0].id = "a";
  tasks[0].status = TaskStatus::InProgress;
  tasks[1].id = "b";
  tasks[1].status = TaskStatus::Paused;
  EXPECT_EQ(find_resume_task(std::string("a"), tasks), "a");
  EXPECT_EQ(find_resume_task(std::string("b"), tasks), std::nullopt);
  EXPECT_EQ(find_resume_task(std::string("A"), tasks), std::nullopt);
  EXPECT_EQ(find_resume_task(std::nullopt, tasks), std::nullopt);
}

} // namespace
} // namespace vantoli
