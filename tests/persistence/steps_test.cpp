/*
 * Tests the store's one-step operations against a real database: ticking steps, acknowledging and
 * dismissing reminders, hyperfocus, saving preferences and answers given on desktop notifications.
 * Each test builds its rows with the fixture's create, start and add_event helpers. It then calls
 * one store method with a fixed clock value and reads rows back as joined text, so several columns
 * compare as one string. Refusals compare a full dump taken before and after the call to show
 * nothing was written. Resume-offer checks go through the store's resume_task_id and
 * resume_pending fields, which the tests also set directly.
 */
#include "persistence/steps.hpp"

#include "persistence/answers.hpp"
#include "task_store_fixture.hpp"

namespace vantoli::testing {
namespace {

class StepsTest : public TaskStoreTest {
protected:
  std::string step_id(const std::string& title) {
    // Looks a step up by its title, so titles used with this must be unique within the test's
    // data.
    return value("SELECT id FROM subtasks WHERE title = '" + title + "'");
  }

  std::string step_state(const std::string& title) {
    // quote() turns a NULL completed_at into the text NULL, so an unticked step reads "0,NULL" and
    // a ticked one "1,<time>".
    return value("SELECT is_done || ',' || quote(completed_at) FROM subtasks WHERE title = '" +
                 title + "'");
  }

  std::string reminder(const std::string& id) {
    // One string of stage, next due time and last interaction; quote keeps a missing next_due_at
    // visible as NULL.
    return value("SELECT stage || ',' || quote(next_due_at) || ',' || last_interaction_at "
                 "FROM reminder_state WHERE task_id = '" +
                 id + "'");
  }

  std::string armed_at(Millis now, std::int64_t minutes) {
    // The reminder row expected right after a rearm: stage 0, due the given minutes later, last
    // interaction now. For example, armed_at(kNow, 15) gives "0,1700000900000,1700000000000".
    return "0," + std::to_string(now + minutes * kMinute) + "," + std::to_string(now);
  }

  // Sets a pending resume offer directly, as though the store had offered to resume this task.
  void offer(const std::string& task_id) {
    store().resume_task_id = task_id;
    store().resume_pending = true;
  }

  // A withdrawn offer must clear both fields; a kept one keeps the id, with pending still true.
  void expect_offer(const std::optional<std::string>& task_id) {
    EXPECT_EQ(store().resume_task_id, task_id);
    EXPECT_EQ(store().resume_pending, task_id.has_value());
  }

  // ASSERT_FALSE returns from this helper only, so the calling test goes on after a failed check.
  void expect_failure(const Result<Snapshot>& result, std::string_view message) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), message);
  }

  // Changes only the first reminder delay of default preferences; saving at kNow - 10 puts it
  // before every timed call in the tests.
  void set_first_delay(std::int64_t minutes) {
    Preferences preferences;
    preferences.reminder_minutes.front() = minutes;
    ASSERT_TRUE(store().save_preferences(preferences, kNow - 10));
  }
};

// --- ticking steps

TEST_F(StepsTest, TickingAndUntickingAStep) {
  const std::string id = create("Tâche", {"a", "b"});
  // set_subtask takes no version, and it answers with the snapshot after the change. Creating
  // gives version 1, so this tick makes it 2 and stamps the task's updated_at.
  auto ticked = store().set_subtask(step_id("a"), true, kNow);
  ASSERT_TRUE(ticked) << ticked.error();
  EXPECT_TRUE(ticked->tasks.front().subtasks.front().is_done);
  EXPECT_EQ(step_state("a"), "1," + std::to_string(kNow));
  EXPECT_EQ(step_state("b"), "0,NULL");
  EXPECT_EQ(version(id), 2);
  EXPECT_EQ(int_value("SELECT updated_at FROM tasks"), kNow);

  // Ticking again moves the completion time; no version is checked.
  ASSERT_TRUE(store().set_subtask(step_id("a"), true, kNow + 5));
  EXPECT_EQ(step_state("a"), "1," + std::to_string(kNow + 5));
  ASSERT_TRUE(store().set_subtask(step_id("a"), false, kNow + 6));
  EXPECT_EQ(step_state("a"), "0,NULL");
  // Three changes since creation give 1 + 3 = 4. Unticking also sets completed_at back to NULL.
  EXPECT_EQ(version(id), 4);
}

TEST_F(StepsTest, UnknownStepWritesNothing) {
  create("Tâche", {"a"});
  const std::string before = dump();
  // An unknown step id fails with kStepGone, and the dump shows that no row changed.
  expect_failure(store().set_subtask("missing", true, kNow), kStepGone);
  EXPECT_EQ(dump(), before);
}

TEST_F(StepsTest, TickingAStepOfTheTaskInProgressRearmsIt) {
  // A first delay of 15 shows that the rearm takes its delay from the preferences rather than from
  // a fixed value.
  set_first_delay(15);
  const std::string id = create("Tâche", {"a"});
  start(id, kNow - 1000);
  // The stage is forced to 3 so the test can show that the tick resets it to 0 and answers the
  // open event as interaction.
  exec("UPDATE reminder_state SET stage = 3");
  add_event("e1", id);
  ASSERT_TRUE(store().set_subtask(step_id("a"), true, kNow));
  EXPECT_EQ(reminder(id), armed_at(kNow, 15));
  EXPECT_EQ(response_of("e1"), "interaction");
}

TEST_F(StepsTest, TickingAStepOfAPausedTaskLeavesItsReminder) {
  const std::string id = create("Tâche", {"a"});
  start(id, kNow - 2000);
  // Version 2 is the task's version after start, since creation gives 1.
  ASSERT_TRUE(store().transition_task(id, 2, "pause", false, kNow - 1000));
  add_event("e1", id);
  const std::string before = reminder(id);
  ASSERT_TRUE(store().set_subtask(step_id("a"), true, kNow));
  // For a paused task, the reminder row stays as it was and the open event keeps a NULL response.
  EXPECT_EQ(reminder(id), before);
  EXPECT_EQ(response_of("e1"), "NULL");
}

TEST_F(StepsTest, TickingAStepNeedsReadablePreferencesOnlyInProgress) {
  create("À faire", {"a"});
  const std::string active = create("En cours", {"b"});
  start(active);
  store_unreadable_preferences();
  // Outside progress the tick itself needs no settings: it is committed, and only the
  // snapshot that answers it fails.
  expect_failure(store().set_subtask(step_id("a"), true, kNow), kSettingsUnreadable);
  EXPECT_EQ(step_state("a"), "1," + std::to_string(kNow));

  // For the task in progress, the rearm needs the settings, so this call fails before any write.
  const std::string before = dump();
  expect_failure(store().set_subtask(step_id("b"), true, kNow), kSettingsUnreadable);
  EXPECT_EQ(dump(), before);
}

TEST_F(StepsTest, TickingWithdrawsTheResumeOfferOfItsTaskOnly) {
  const std::string offered = create("Offerte", {"a"});
  create("Autre", {"b"});
  offer(offered);
  // A step of another task leaves the offer; only a step of the offered task withdraws it.
  ASSERT_TRUE(store().set_subtask(step_id("b"), true, kNow));
  expect_offer(offered);
  ASSERT_TRUE(store().set_subtask(step_id("a"), true, kNow));
  expect_offer(std::nullopt);
}

// --- acknowledging a reminder

TEST_F(StepsTest, AcknowledgeAcceptsOnlyTheThreeDelays) {
  const std::string id = create("Tâche");
  start(id);
  add_event("e1", id);
  const std::string before = dump();
  // Only 20, 40 and 60 are accepted. The near misses 21 and 61, zero, a negative value and 30 are
  // all refused with no write.
  for (std::int64_t minutes : {30, 0, -20, 61, 21}) {
    expect_failure(store().acknowledge_reminder(id, minutes, kNow), kAcknowledgeDelay);
  }
  EXPECT_EQ(dump(), before);
  // With an accepted delay, an unknown task fails with its own message.
  expect_failure(store().acknowledge_reminder("missing", 20, kNow), kAcknowledgedTaskGone);
}

TEST_F(StepsTest, AcknowledgingTheTaskInProgressRearmsWithTheChosenDelay) {
  const std::string id = create("Tâche");
  start(id, kNow - 1000);
  add_event("e1", id);
  offer(id);
  // Each call is made at kNow + minutes and rearms from that time. For example, 40 gives
  // "0,1700002400040,1700000000040".
  for (std::int64_t minutes : {20, 40, 60}) {
    ASSERT_TRUE(store().acknowledge_reminder(id, minutes, kNow + minutes));
    EXPECT_EQ(reminder(id), armed_at(kNow + minutes, minutes));
  }
  EXPECT_EQ(response_of("e1"), "interaction");
  EXPECT_EQ(version(id), 2) << "acknowledging does not change the task";
  // Acknowledging the offered task also withdraws its offer.
  expect_offer(std::nullopt);
}

TEST_F(StepsTest, AcknowledgingATaskNotInProgressAnswersItsEvents) {
  const std::string id = create("Tâche");
  start(id, kNow - 2000);
  ASSERT_TRUE(store().transition_task(id, 2, "pause", false, kNow - 1000));
  add_event("e1", id);
  add_event("e2", id, "stage_2", "'superseded'");
  const std::string before = reminder(id);
  // For a paused task, the reminder row is kept. The open event is answered acknowledged, while e2
  // keeps its earlier superseded answer.
  ASSERT_TRUE(store().acknowledge_reminder(id, 40, kNow));
  EXPECT_EQ(response_of("e1"), "acknowledged");
  EXPECT_EQ(response_of("e2"), "superseded");
  EXPECT_EQ(reminder(id), before);
}

// --- dismissing a reminder

TEST_F(StepsTest, DismissingAnswersOnlyTheOneOpenEvent) {
  const std::string id = create("Tâche");
  add_event("e1", id);
  add_event("e2", id);
  add_event("e3", id, "stage_1", "'edited'");
  // Only an event whose response is still NULL is answered. e2 is not named, and e3 keeps its
  // edited answer.
  ASSERT_TRUE(store().dismiss_notice("e1"));
  ASSERT_TRUE(store().dismiss_notice("e3"));
  EXPECT_EQ(response_of("e1"), "dismissed");
  EXPECT_EQ(response_of("e2"), "NULL");
  EXPECT_EQ(response_of("e3"), "edited");

  const std::string before = dump();
  // An unknown event id is not an error; the call succeeds and writes nothing.
  auto unknown = store().dismiss_notice("missing");
  ASSERT_TRUE(unknown) << unknown.error();
  EXPECT_EQ(dump(), before);
}

TEST_F(StepsTest, DismissingTheResumeReminderOfTheOfferedTaskWithdrawsTheOffer) {
  const std::string offered = create("Offerte");
  const std::string other = create("Autre");
  add_event("stage", offered, "stage_1");
  add_event("resume-other", other, "resume");
  add_event("resume", offered, "resume");
  offer(offered);
  // Neither a stage event of the offered task nor a resume event of another task withdraws the
  // offer.
  ASSERT_TRUE(store().dismiss_notice("stage"));
  ASSERT_TRUE(store().dismiss_notice("resume-other"));
  expect_offer(offered);
  ASSERT_TRUE(store().dismiss_notice("resume"));
  expect_offer(std::nullopt);
}

TEST_F(StepsTest, AFailingCommitOfTheDismissalLeavesTheOfferClearedAndTheEventOpen) {
  const std::string offered = create("Offerte");
  add_event("resume", offered, "resume");
  offer(offered);
  // While the hook is on, the dismissal's commit is turned into a rollback.
  fail_commits();
  auto result = store().dismiss_notice("resume");
  // Removes the hook straight after the call so that the reads below are not affected by it.
  sqlite3_commit_hook(db(), nullptr, nullptr);
  expect_failure(result, kDatabaseUnavailable);
  EXPECT_EQ(response_of("resume"), "NULL");
  // The offer is cleared even though the answer itself was rolled back.
  expect_offer(std::nullopt);
}

TEST_F(StepsTest, ADismissalFailingBeforeItsAnswerKeepsTheOffer) {
  const std::string offered = create("Offerte");
  add_event("resume", offered, "resume");
  offer(offered);
  // The trigger aborts the UPDATE that would answer the event, so the call fails before the offer
  // is touched.
  exec("CREATE TRIGGER fail_answer BEFORE UPDATE ON reminder_events "
       "BEGIN SELECT RAISE(ABORT, 'broken'); END");
  expect_failure(store().dismiss_notice("resume"), kDatabaseUnavailable);
  EXPECT_EQ(response_of("resume"), "NULL");
  expect_offer(offered);
}

// --- hyperfocus

TEST_F(StepsTest, HyperfocusSetsAndEndsThePause) {
  const std::string id = create("Tâche");
  start(id);
  offer(id);
  const std::string reminders = reminder(id);
  auto set = store().set_hyperfocus(1440, kNow);
  ASSERT_TRUE(set) << set.error();
  // 1440 minutes is one day: kNow + 1440 * 60000 = kNow + 86400000. The reminder row and the offer
  // are left as they were.
  EXPECT_EQ(set->preferences.hyperfocus_until, kNow + 1440 * kMinute);
  EXPECT_EQ(reminder(id), reminders);
  expect_offer(id);

  // A duration of 0 ends the pause. It clears the field in the returned snapshot and in the stored
  // record, whose updated_at becomes the call time.
  auto ended = store().set_hyperfocus(0, kNow + 1);
  ASSERT_TRUE(ended) << ended.error();
  EXPECT_FALSE(ended->preferences.hyperfocus_until);
  auto stored = load_preferences(db());
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->hyperfocus_until);
  EXPECT_EQ(int_value("SELECT updated_at FROM preferences"), kNow + 1);
}

TEST_F(StepsTest, HyperfocusRefusesDurationsOutsideOneDay) {
  const std::string before = dump();
  // 1441 is one minute past a day and -1 is below zero; both are refused with no write.
  for (std::int64_t minutes : {1441, -1}) {
    expect_failure(store().set_hyperfocus(minutes, kNow), kHyperfocusDuration);
  }
  EXPECT_EQ(dump(), before);
  // Even a valid duration fails once the stored settings can't be read.
  store_unreadable_preferences();
  expect_failure(store().set_hyperfocus(10, kNow), kSettingsUnreadable);
}

// --- saving preferences

TEST_F(StepsTest, SavingPreferencesStoresTheWholeRecord) {
  Preferences preferences;
  preferences.theme = "calm";
  preferences.hyperfocus_until = kNow + 5;
  auto saved = store().save_preferences(preferences, kNow);
  ASSERT_TRUE(saved) << saved.error();
  // The snapshot returns exactly the saved record, and the table holds a single preferences row.
  EXPECT_EQ(saved->preferences, preferences);
  EXPECT_EQ(value("SELECT count(*) FROM preferences"), "1");

  Preferences invalid;
  // A daily_limit of 0 is refused as invalid, and nothing is written.
  invalid.daily_limit = 0;
  const std::string before = dump();
  expect_failure(store().save_preferences(invalid, kNow + 1), kSettingsInvalid);
  EXPECT_EQ(dump(), before);
}

TEST_F(StepsTest, NewDelaysRebaseOnlyTheTaskInProgress) {
  const std::string active = create("En cours");
  const std::string paused = create("En pause");
  start(paused, kNow - 3000);
  start(active, kNow - 2000); // pauses the other one
  // Forces stage 2 on every reminder row, so a rebase shows up as stage 0.
  exec("UPDATE reminder_state SET stage = 2");
  add_event("e1", active);
  const std::string paused_row = reminder(paused);

  Preferences same;
  same.theme = "dark";
  // With unchanged delays, the active row stays as start wrote it: stage 2, due 20 minutes after
  // kNow - 2000.
  ASSERT_TRUE(store().save_preferences(same, kNow - 1000));
  EXPECT_EQ(reminder(active),
            "2," + std::to_string(kNow - 2000 + 20 * kMinute) + "," + std::to_string(kNow - 2000));

  Preferences later = same;
  later.reminder_minutes = {20, 10, 10, 45}; // only a later delay changes
  ASSERT_TRUE(store().save_preferences(later, kNow));
  // A changed delay list rebases the active task at the save time, with stage 0 and a first delay
  // of 20. The paused row stays, and e1 is not answered.
  EXPECT_EQ(reminder(active), armed_at(kNow, 20));
  EXPECT_EQ(reminder(paused), paused_row);
  EXPECT_EQ(response_of("e1"), "NULL");
}

TEST_F(StepsTest, UnreadableStoredPreferencesCannotBeOverwritten) {
  store_unreadable_preferences();
  expect_failure(store().save_preferences(Preferences{}, kNow), kSettingsUnreadable);
  // The unreadable record "nope" stays in place; it is not replaced by defaults.
  EXPECT_EQ(value("SELECT value FROM preferences"), "nope");
}

// --- answers given on a desktop notification

TEST_F(StepsTest, NativeAnswersRunTheirOperation) {
  // A first delay of 7 shows that still_on ignores the settings and always uses 20 minutes.
  set_first_delay(7);
  const std::string id = create("Tâche");
  start(id, kNow - 1000);

  add_event("e1", id, "stage_1");
  auto still_on = store().answer_native_reminder("e1", "still_on", kNow);
  ASSERT_TRUE(still_on) << still_on.error().message;
  EXPECT_EQ(reminder(id), armed_at(kNow, 20)) << "20 minutes whatever the settings say";
  EXPECT_EQ(response_of("e1"), "interaction");

  add_event("e2", id, "stage_2");
  ASSERT_TRUE(store().answer_native_reminder("e2", "dismiss", kNow));
  EXPECT_EQ(response_of("e2"), "dismissed");
  // dismiss only answers the event; the task stays in progress.
  EXPECT_EQ(status(id), "in_progress");

  add_event("e3", id, "stage_3");
  ASSERT_TRUE(store().answer_native_reminder("e3", "pause", kNow));
  EXPECT_EQ(status(id), "paused");
  EXPECT_EQ(response_of("e3"), "paused");

  // Restarts the paused task so that the last answer finds it in progress again.
  start(id);
  add_event("e4", id, "stage_4");
  ASSERT_TRUE(store().answer_native_reminder("e4", "complete", kNow));
  EXPECT_EQ(status(id), "done");
  EXPECT_EQ(response_of("e4"), "done");
}

TEST_F(StepsTest, NativeAnswersToStaleRemindersChangeNothing) {
  const std::string active = create("En cours");
  const std::string todo = create("À faire");
  start(active);
  add_event("answered", active, "stage_1", "'acknowledged'");
  add_event("deadline", active, "deadline");
  add_event("resume", active, "resume");
  add_event("idle", todo, "stage_1");
  add_event("open", active, "stage_1");
  const std::string before = dump();
  // The stale text comes with its kind, which the desktop side tells apart without reading it.
  auto expect_refusal = [&](const char* event, const char* answer, AnswerFailure::Kind kind,
                            std::string_view message) {
    auto outcome = store().answer_native_reminder(event, answer, kNow);
    ASSERT_FALSE(outcome) << event << " " << answer;
    EXPECT_EQ(outcome.error().kind, kind) << event << " " << answer;
    EXPECT_EQ(outcome.error().message, message) << event << " " << answer;
  };
  // Answered events, deadline and resume kinds, an event of a task not in progress, and an unknown
  // id are all stale. This holds for a valid answer and a bogus one alike, so staleness is judged
  // before the answer text.
  for (const char* event : {"answered", "deadline", "resume", "idle", "missing"}) {
    for (const char* answer : {"pause", "bogus"}) {
      expect_refusal(event, answer, AnswerFailure::Kind::stale, kStaleReminder);
    }
  }
  // On an open event, an unknown answer is kind other. Matching is case-sensitive, as "Pause"
  // shows.
  expect_refusal("open", "Pause", AnswerFailure::Kind::other, kUnknownAnswer);
  EXPECT_EQ(dump(), before);
}

} // namespace
} // namespace vantoli::testing
