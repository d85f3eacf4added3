/*
 * Tests how arming and closing a task's reminder change its reminder_state row and answer that
 * task's open reminder events. The fixture makes two tasks, each with an open event, plus an
 * already answered event on the first. Each test can then check that only the first task's
 * unanswered events take the new response.
 */
#include "persistence/reminder_state.hpp"

#include "task_store_fixture.hpp"

namespace vantoli::testing {
namespace {

class ReminderStateTest : public TaskStoreTest {
protected:
  void SetUp() override {
    TaskStoreTest::SetUp();
    task_ = create("Écrire");
    other_ = create("Lire");
    add_event("e-open", task_);
    add_event("e-answered", task_, "stage_2", "'superseded'");
    add_event("e-other", other_);
  }

  // Joins the columns in table order, writes NULL out and quotes day_key so an empty key shows as
  // ''; the tests expect "none" when the task has no row.
  std::string row() {
    return value("SELECT stage || ',' || ifnull(next_due_at, 'NULL') || ',' || "
                 "last_interaction_at || ',' || ifnull(snooze_until, 'NULL') || ',' || "
                 "daily_count || ',' || quote(day_key) || ',' || ifnull(last_sent_at, 'NULL') "
                 "FROM reminder_state WHERE task_id = '" +
                 task_ + "'");
  }

  std::string task_;
  std::string other_;
};

TEST_F(ReminderStateTest, ArmingWithoutARowInsertsOneWithDefaults) {
  ASSERT_TRUE(arm_reminder(db(), task_, kNow, 20));
  EXPECT_EQ(row(), "0," + std::to_string(kNow + 20 * kMinute) + "," + std::to_string(kNow) +
                       ",NULL,0,'',NULL");
  EXPECT_EQ(response_of("e-open"), "interaction");
  EXPECT_EQ(response_of("e-answered"), "superseded");
  EXPECT_EQ(response_of("e-other"), "NULL");
}

TEST_F(ReminderStateTest, RearmingResetsTheStageAndKeepsTheDailyCounters) {
  // Stage 2, next due 5, last interaction 6, snooze 7, daily count 3, the day key and last sent 8;
  // arming replaces the first four and keeps the last three.
  exec("INSERT INTO reminder_state VALUES ('" + task_ + "', 2, 5, 6, 7, 3, '2023-11-13', 8)");
  ASSERT_TRUE(arm_reminder(db(), task_, kNow, 40));
  EXPECT_EQ(row(), "0," + std::to_string(kNow + 40 * kMinute) + "," + std::to_string(kNow) +
                       ",NULL,3,'2023-11-13',8");
  EXPECT_EQ(response_of("e-open"), "interaction");
}

TEST_F(ReminderStateTest, ClosingWithoutARowInsertsNoneAndStillAnswers) {
  // Closing answers the open event even when there is no state row to update.
  ASSERT_TRUE(close_reminder(db(), task_, kNow, response::kDone));
  EXPECT_EQ(row(), "none");
  EXPECT_EQ(response_of("e-open"), "done");
  EXPECT_EQ(response_of("e-answered"), "superseded");
  EXPECT_EQ(response_of("e-other"), "NULL");
}

TEST_F(ReminderStateTest, ClosingKeepsTheStageUntilTheNextArm) {
  exec("INSERT INTO reminder_state VALUES ('" + task_ + "', 2, 5, 6, 7, 3, '2023-11-13', 8)");
  ASSERT_TRUE(close_reminder(db(), task_, kNow, response::kPaused));
  // Closing clears the due time and the snooze and records the interaction, but leaves stage 2 in
  // place until the next arm.
  EXPECT_EQ(row(), "2,NULL," + std::to_string(kNow) + ",NULL,3,'2023-11-13',8");
  EXPECT_EQ(response_of("e-open"), "paused");

  ASSERT_TRUE(arm_reminder(db(), task_, kNow + 1, 10));
  EXPECT_EQ(row().substr(0, 2), "0,");
}

TEST_F(ReminderStateTest, DatabaseFailuresGiveTheUnavailableMessage) {
  // The trigger makes any answer to an event fail, and both calls have to report that as
  // kDatabaseUnavailable.
  exec("CREATE TRIGGER fail_answers BEFORE UPDATE ON reminder_events "
       "BEGIN SELECT RAISE(ABORT, 'broken'); END");
  auto armed = arm_reminder(db(), task_, kNow, 20);
  ASSERT_FALSE(armed);
  EXPECT_EQ(armed.error(), kDatabaseUnavailable);
  auto closed = close_reminder(db(), task_, kNow, response::kDone);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), kDatabaseUnavailable);
}

} // namespace
} // namespace vantoli::testing
