/*
 * Checks the store's transition_task for the actions "start", "pause", "complete" and "reopen".
 * Each case covers the status it allows, the times it stamps or clears, the reminder_state row it
 * arms or closes, and the response written on the task's pending events. The failing paths are a
 * stale version, a missing task, unreadable preferences, a wrong action, a missing confirmation,
 * and a failed insert or commit. Each of these must leave the whole database dump and the store's
 * resume offer exactly as they were.
 */
#include "persistence/transitions.hpp"

#include "persistence/tasks.hpp"
#include "task_store_fixture.hpp"

namespace vantoli::testing {
namespace {

class TransitionsTest : public TaskStoreTest {
protected:
  // Reads the task's current version just before the call, so the version check always passes
  // here; a test that needs a stale version calls transition_task directly. confirm defaults to
  // false and now defaults to kNow.
  Result<Snapshot> move(const std::string& id, std::string_view action, bool confirm = false,
                        Millis now = kNow) {
    return store().transition_task(id, version(id), action, confirm, now);
  }

  // started_at, paused_at, completed_at and deadline_notified_at of the task.
  std::string times(const std::string& id) {
    // quote() prints NULL as the bare word NULL and numbers as digits, so one string such as
    // "<start>,NULL,NULL,NULL" compares all four columns at once.
    return value("SELECT quote(started_at) || ',' || quote(paused_at) || ',' || "
                 "quote(completed_at) || ',' || quote(deadline_notified_at) FROM tasks "
                 "WHERE id = '" +
                 id + "'");
  }

  std::string reminder(const std::string& id) {
    // Only next_due_at is quoted, so a closed reminder reads like "2,NULL,<time>", while stage and
    // last_interaction_at appear as plain values.
    return value("SELECT stage || ',' || quote(next_due_at) || ',' || last_interaction_at "
                 "FROM reminder_state WHERE task_id = '" +
                 id + "'");
  }
};

TEST_F(TransitionsTest, StartingATodoTaskArmsItsReminder) {
  const std::string id = create("Tâche");
  add_event("e1", id);
  auto snapshot = move(id, "start");
  ASSERT_TRUE(snapshot) << snapshot.error();
  const Task* task = find_task(*snapshot, id);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->status, TaskStatus::InProgress);
  EXPECT_EQ(task->started_at, kNow);
  EXPECT_EQ(task->version, 2);
  EXPECT_EQ(task->updated_at, kNow);
  // With no saved preferences the expected row is stage 0, due 20 minutes after kNow, and last
  // interaction at kNow.
  EXPECT_EQ(reminder(id), "0," + std::to_string(kNow + 20 * kMinute) + "," + std::to_string(kNow));
  // Starting answers the task's pending event with "interaction".
  EXPECT_EQ(response_of("e1"), "interaction");
}

TEST_F(TransitionsTest, StartUsesTheFirstStoredDelay) {
  Preferences preferences;
  // Only the first delay counts for a start: next_due_at becomes kNow + 7 * kMinute, not the
  // default 20.
  preferences.reminder_minutes = {7, 10, 10, 30};
  ASSERT_TRUE(store().save_preferences(preferences, kNow - 1));
  const std::string id = create("Tâche");
  ASSERT_TRUE(move(id, "start"));
  EXPECT_EQ(int_value("SELECT next_due_at FROM reminder_state"), kNow + 7 * kMinute);
}

TEST_F(TransitionsTest, RestartingAPausedTaskMovesItsStartForward) {
  const std::string id = create("Tâche");
  // The start at kNow - 2000 and pause at kNow - 1000 stamp started_at and paused_at. The restart
  // at kNow then replaces started_at and clears paused_at. The version goes 1 → 2 → 3 → 4, one
  // step per transition after creation.
  ASSERT_TRUE(move(id, "start", false, kNow - 2000));
  ASSERT_TRUE(move(id, "pause", false, kNow - 1000));
  EXPECT_EQ(times(id),
            std::to_string(kNow - 2000) + "," + std::to_string(kNow - 1000) + ",NULL,NULL");
  ASSERT_TRUE(move(id, "start"));
  EXPECT_EQ(times(id), std::to_string(kNow) + ",NULL,NULL,NULL");
  EXPECT_EQ(version(id), 4);
}

TEST_F(TransitionsTest, PauseClosesTheReminderAndKeepsItsStage) {
  const std::string id = create("Tâche");
  start(id, kNow - 1000);
  // Stage is forced to 2 so the test can show that pausing keeps it, while next_due_at is cleared
  // and the interaction time is stamped with kNow.
  exec("UPDATE reminder_state SET stage = 2");
  add_event("e1", id);
  ASSERT_TRUE(move(id, "pause"));
  EXPECT_EQ(status(id), "paused");
  EXPECT_EQ(times(id), std::to_string(kNow - 1000) + "," + std::to_string(kNow) + ",NULL,NULL");
  EXPECT_EQ(reminder(id), "2,NULL," + std::to_string(kNow));
  EXPECT_EQ(response_of("e1"), "paused");
}

TEST_F(TransitionsTest, CompletingAPausedTaskKeepsItsTimes) {
  const std::string id = create("Tâche");
  start(id, kNow - 2000);
  ASSERT_TRUE(move(id, "pause", false, kNow - 1000));
  add_event("e1", id);
  // Completing from paused keeps started_at and paused_at and only adds completed_at = kNow.
  ASSERT_TRUE(move(id, "complete"));
  EXPECT_EQ(status(id), "done");
  EXPECT_EQ(times(id), std::to_string(kNow - 2000) + "," + std::to_string(kNow - 1000) + "," +
                           std::to_string(kNow) + ",NULL");
  EXPECT_EQ(response_of("e1"), "done");
}

TEST_F(TransitionsTest, SwitchNeedsConfirmationAndPausesTheOtherTask) {
  const std::string first = create("Première");
  const std::string second = create("Seconde");
  start(first, kNow - 1000);
  add_event("e-first", first);
  add_event("e-second", second);

  // The full dump is taken before the refused call so that equality afterwards proves the refusal
  // wrote nothing.
  const std::string before = dump();
  auto refused = move(second, "start", false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kAnotherTaskInProgress);
  EXPECT_EQ(dump(), before);

  // With confirm, the first task is paused at kNow (version 1 → 2 → 3), its reminder is closed at
  // stage 0, and its event is answered "paused". The second task starts, so exactly one task stays
  // in_progress.
  auto switched = move(second, "start", true);
  ASSERT_TRUE(switched) << switched.error();
  EXPECT_EQ(status(first), "paused");
  EXPECT_EQ(version(first), 3);
  EXPECT_EQ(int_value("SELECT paused_at FROM tasks WHERE id = '" + first + "'"), kNow);
  EXPECT_EQ(reminder(first), "0,NULL," + std::to_string(kNow));
  EXPECT_EQ(response_of("e-first"), "paused");
  EXPECT_EQ(status(second), "in_progress");
  EXPECT_EQ(response_of("e-second"), "interaction");
  EXPECT_EQ(value("SELECT count(*) FROM tasks WHERE status = 'in_progress'"), "1");
}

TEST_F(TransitionsTest, ConfirmWithoutAnotherTaskIsAPlainStart) {
  const std::string id = create("Tâche");
  ASSERT_TRUE(move(id, "start", true));
  EXPECT_EQ(status(id), "in_progress");
}

TEST_F(TransitionsTest, ActionsNotAllowedFromTheStatusAreRefused) {
  const std::string todo = create("À faire");
  const std::string active = create("En cours");
  const std::string paused = create("En pause");
  const std::string done = create("Finie");
  // paused is paused before active is started, so active is left as the only in_progress task.
  start(paused);
  ASSERT_TRUE(move(paused, "pause"));
  start(active);
  ASSERT_TRUE(move(done, "complete"));
  struct Case {
    std::string id;
    std::string action;
    bool confirm;
    std::string_view message;
  };
  // Action names are matched exactly ("Start", "stop" and "" are mismatches), and confirm does not
  // help a start from in_progress or done. A reopen from done without confirm is the only case
  // refused with kConfirmReopen rather than kActionMismatch.
  const std::vector<Case> cases = {
      {active, "start", true, kActionMismatch},   {done, "start", true, kActionMismatch},
      {todo, "pause", false, kActionMismatch},    {paused, "pause", false, kActionMismatch},
      {done, "complete", false, kActionMismatch}, {todo, "reopen", true, kActionMismatch},
      {active, "reopen", false, kActionMismatch}, {done, "reopen", false, kConfirmReopen},
      {todo, "Start", false, kActionMismatch},    {todo, "stop", false, kActionMismatch},
      {todo, "", false, kActionMismatch},
  };
  const std::string before = dump();
  for (const Case& c : cases) {
    auto result = move(c.id, c.action, c.confirm);
    ASSERT_FALSE(result) << c.action;
    EXPECT_EQ(result.error(), c.message) << c.action << " from " << status(c.id);
  }
  // None of the eleven refusals may write anything.
  EXPECT_EQ(dump(), before);
}

TEST_F(TransitionsTest, ReopenClearsEveryTimeSoTheDeadlineCanComeAgain) {
  // The deadline is set five minutes ahead so the test can check that due_at survives the reopen.
  const std::string id = create("Tâche", {}, kNow + 5 * kMinute);
  start(id, kNow - 2000);
  ASSERT_TRUE(move(id, "complete", false, kNow - 1000));
  // deadline_notified_at is forced to a non-NULL value so that clearing it is visible in times().
  exec("UPDATE tasks SET deadline_notified_at = 99");
  add_event("e1", id, "deadline");
  auto snapshot = move(id, "reopen", true);
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_EQ(status(id), "todo");
  EXPECT_EQ(times(id), "NULL,NULL,NULL,NULL");
  EXPECT_EQ(find_task(*snapshot, id)->due_at, kNow + 5 * kMinute);
  EXPECT_EQ(response_of("e1"), "reopened");
}

TEST_F(TransitionsTest, VersionCheckAndPreferencesComeFirst) {
  const std::string id = create("Tâche");
  // The stored version is 1, so passing 5 is refused as kTaskChanged. An unknown id is refused as
  // kTaskGone.
  auto stale = store().transition_task(id, 5, "start", false, kNow);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), kTaskChanged);
  auto missing = store().transition_task("missing", 1, "start", false, kNow);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), kTaskGone);

  store_unreadable_preferences();
  const std::string before = dump();
  // Even the unknown action "nothing" gets kSettingsUnreadable, so the preferences error wins over
  // the action check.
  for (std::string_view action : {"start", "complete", "nothing"}) {
    auto result = move(id, action);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kSettingsUnreadable) << action;
  }
  EXPECT_EQ(dump(), before);
}

TEST_F(TransitionsTest, SuccessClearsAnyResumeOfferAndFailureKeepsIt) {
  const std::string offered = create("Offerte");
  const std::string other = create("Autre");
  store().resume_task_id = offered;
  store().resume_pending = true;
  ASSERT_FALSE(move(other, "pause"));
  EXPECT_EQ(store().resume_task_id, offered);
  EXPECT_TRUE(store().resume_pending);

  ASSERT_TRUE(move(other, "complete"));
  EXPECT_FALSE(store().resume_task_id);
  EXPECT_FALSE(store().resume_pending);
}

TEST_F(TransitionsTest, FailedSwitchLeavesTheOtherTaskInProgress) {
  const std::string first = create("Première");
  const std::string second = create("Seconde");
  start(first, kNow - 1000);
  add_event("e-first", first);
  store().resume_task_id = first;
  // Only the reminder insert for the second task fails, after the switch would already have paused
  // the first. The equal dump shows that the pause was undone along with the rest.
  fail_inserts("reminder_state", "NEW.task_id = '" + second + "'");
  const std::string before = dump();
  auto result = move(second, "start", true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kDatabaseUnavailable);
  EXPECT_EQ(dump(), before);
  // The failed transition also keeps the in-memory resume offer.
  EXPECT_EQ(store().resume_task_id, first);
}

TEST_F(TransitionsTest, FailedCommitLeavesNothing) {
  const std::string id = create("Tâche");
  add_event("e1", id);
  store().resume_task_id = "x";
  const std::string before = dump();
  fail_commits();
  auto result = move(id, "start");
  // The commit hook is removed before any ASSERT, since a failing ASSERT returns from the test
  // early and would leave the hook rejecting later commits.
  sqlite3_commit_hook(db(), nullptr, nullptr);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kDatabaseUnavailable);
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(store().resume_task_id, "x");
}

} // namespace
} // namespace vantoli::testing
