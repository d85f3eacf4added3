/*
 * Tests creating, updating and deleting tasks through the store. It covers stored and returned
 * fields, version checks, how edited steps keep or lose their identity, the deadline mark,
 * reminder side effects and the resume offer. Rows are set up with the fixture's helpers, and some
 * columns are forced with raw SQL or triggers. Dumps compared before and after a refused or failed
 * call show it wrote nothing.
 */
#include "persistence/tasks.hpp"

#include "persistence/task_input.hpp"
#include "task_store_fixture.hpp"

namespace vantoli::testing {
namespace {

class TasksTest : public TaskStoreTest {
protected:
  // Title, done flag and completion time of each step, in position order.
  std::string steps_of(const std::string& task_id) {
    // Each row is followed by a space, so the expected strings end in one; ifnull shows an unset
    // completion time as NULL.
    std::string out;
    for (const std::string& row :
         column("SELECT title || ':' || is_done || ':' || ifnull(completed_at, 'NULL') "
                "FROM subtasks WHERE task_id = '" +
                task_id + "' ORDER BY position")) {
      out += row + " ";
    }
    return out;
  }
};

TEST_F(TasksTest, CreateStoresTrimmedTextsAndNumberedSteps) {
  // A pending offer is set first to show that creating a task leaves it alone.
  store().resume_task_id = "offered";
  store().resume_pending = true;
  // Both the title and the note are trimmed, including the no-break space at the end of the title.
  auto snapshot = store().create_task(
      {"  Ranger le bureau \xC2\xA0", "\n où j'en étais \t", 1700000600000, {" un ", "deux"}},
      kNow);
  ASSERT_TRUE(snapshot) << snapshot.error();
  ASSERT_EQ(snapshot->tasks.size(), 1u);
  const Task& task = snapshot->tasks.front();
  EXPECT_EQ(task.id.size(), 36u);
  EXPECT_EQ(task.title, "Ranger le bureau");
  EXPECT_EQ(task.note, "où j'en étais");
  EXPECT_EQ(task.status, TaskStatus::Todo);
  EXPECT_EQ(task.due_at, 1700000600000);
  EXPECT_EQ(task.created_at, kNow);
  EXPECT_EQ(task.updated_at, kNow);
  // A new task starts at version 1, with created_at and updated_at both set to the call time and
  // no start, pause or completion time.
  EXPECT_EQ(task.version, 1);
  EXPECT_FALSE(task.started_at || task.paused_at || task.completed_at);
  ASSERT_EQ(task.subtasks.size(), 2u);
  EXPECT_EQ(task.subtasks[0].title, "un");
  // Steps are numbered in input order starting from 0.
  EXPECT_EQ(task.subtasks[0].position, 0);
  EXPECT_EQ(task.subtasks[1].title, "deux");
  EXPECT_EQ(task.subtasks[1].position, 1);
  EXPECT_NE(task.subtasks[0].id, task.subtasks[1].id);
  EXPECT_FALSE(task.subtasks[0].is_done);
  EXPECT_EQ(value("SELECT deadline_notified_at FROM tasks"), "NULL");
  // Creating touches neither reminders nor the resume offer.
  EXPECT_EQ(value("SELECT count(*) FROM reminder_state"), "0");
  EXPECT_EQ(store().resume_task_id, "offered");
  EXPECT_TRUE(store().resume_pending);
}

TEST_F(TasksTest, CreateWithoutDueDateStoresNull) {
  const std::string id = create("Sans date");
  EXPECT_EQ(value("SELECT due_at FROM tasks WHERE id = '" + id + "'"), "NULL");
}

TEST_F(TasksTest, InvalidInputWritesNothing) {
  create("Existante");
  const std::string before = dump();
  const std::string existing = value("SELECT id FROM tasks");
  const TaskInput bad{"a\nb", "", std::nullopt, {}};
  auto created = store().create_task(bad, kNow);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), kTitleMessage);
  // Update is refused for its negative due date, with version 1 still current; validation runs
  // before any write.
  auto updated = store().update_task(existing, 1, {"ok", "", -1, {}}, kNow);
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error(), kDueDateMessage);
  EXPECT_EQ(dump(), before);
}

TEST_F(TasksTest, FailedCreateLeavesNothing) {
  // The trigger makes the second step's insert fail, and the whole create, task row included, is
  // rolled back.
  fail_inserts("subtasks", "NEW.title = 'boom'");
  const std::string before = dump();
  auto created = store().create_task({"Tâche", "", std::nullopt, {"a", "boom"}}, kNow);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), kDatabaseUnavailable);
  EXPECT_EQ(dump(), before);
  // The inserts the store keeps prepared are fit for the next operation after a failed one.
  exec("DROP TRIGGER fail_subtasks");
  // The same input succeeds once the trigger is gone, so nothing from the failed attempt is left
  // behind.
  created = store().create_task({"Tâche", "", std::nullopt, {"a", "boom"}}, kNow);
  ASSERT_TRUE(created) << created.error();
  ASSERT_EQ(created->tasks.size(), 1u);
  EXPECT_EQ(created->tasks[0].subtasks.size(), 2u);
}

TEST_F(TasksTest, UpdateChangesTextsAndVersionButNotTheStatus) {
  const std::string id = create("Avant", {}, std::nullopt, kNow - 5000);
  start(id, kNow - 4000);
  auto snapshot = store().update_task(id, 2, {" Après ", "note", 1700000900000, {}}, kNow);
  ASSERT_TRUE(snapshot) << snapshot.error();
  const Task* task = find_task(*snapshot, id);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->title, "Après");
  EXPECT_EQ(task->note, "note");
  EXPECT_EQ(task->due_at, 1700000900000);
  // Version 1 from creation, 2 after start, 3 after this update. Status and started_at come
  // through unchanged.
  EXPECT_EQ(task->version, 3);
  EXPECT_EQ(task->updated_at, kNow);
  EXPECT_EQ(task->created_at, kNow - 5000);
  EXPECT_EQ(task->status, TaskStatus::InProgress);
  EXPECT_EQ(task->started_at, kNow - 4000);
}

TEST_F(TasksTest, VersionCheckRefusesMissingAndStaleTasks) {
  const std::string id = create("Tâche");
  const std::string before = dump();
  const TaskInput input{"Nouveau", "", std::nullopt, {}};
  struct Case {
    const char* name;
    Result<Snapshot> result;
    std::string_view message;
  };
  // The calls run in list order while the vector is built. A stale version in either direction (2
  // and 0 against a current 1) gives kTaskChanged, and an unknown id gives kTaskGone.
  const std::vector<Case> cases = {
      {"update stale", store().update_task(id, 2, input, kNow), kTaskChanged},
      {"update missing", store().update_task("missing", 1, input, kNow), kTaskGone},
      {"delete stale", store().delete_task(id, 0), kTaskChanged},
      {"delete missing", store().delete_task("missing", 1), kTaskGone},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result) << c.name;
    EXPECT_EQ(c.result.error(), c.message) << c.name;
  }
  EXPECT_EQ(dump(), before);
}

TEST_F(TasksTest, VersionIsComparedBeforeTheStatusIsRead) {
  const std::string id = create("Tâche");
  // ignore_check_constraints lets the UPDATE below write a status the table's CHECK would refuse.
  exec("PRAGMA ignore_check_constraints = ON");
  exec("UPDATE tasks SET status = 'waiting'");
  exec("PRAGMA ignore_check_constraints = OFF");
  auto stale = check_task_version(db(), id, 2);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), kTaskChanged);
  // Only the current version gets as far as reading the status, which then fails as unknown; so
  // the version is compared first.
  auto current = check_task_version(db(), id, 1);
  ASSERT_FALSE(current);
  EXPECT_EQ(current.error(), kUnknownTaskStatus);
}

TEST_F(TasksTest, DeadlineMarkResetsOnlyWhenTheDueDateChanges) {
  struct Case {
    std::optional<Millis> stored;
    std::optional<Millis> next;
    bool kept;
  };
  // The mark is kept only when the due date is unchanged, both-absent included. Any change,
  // removal or new date clears it, and due 0 counts as a date.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, true}, {5000, 5000, true},          {5000, 6000, false},
      {5000, std::nullopt, false},        {std::nullopt, 5000, false}, {0, std::nullopt, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case needs a distinct title, because create finds the new id by its title.
    const std::string title = "T" + std::to_string(n++);
    const std::string id = create(title, {}, c.stored);
    exec("UPDATE tasks SET deadline_notified_at = 42 WHERE id = '" + id + "'");
    ASSERT_TRUE(store().update_task(id, 1, {title, "", c.next, {}}, kNow));
    EXPECT_EQ(value("SELECT deadline_notified_at FROM tasks WHERE id = '" + id + "'"),
              c.kept ? "42" : "NULL")
        << title;
  }
}

TEST_F(TasksTest, StepsAreMatchedByExactTitleInOrder) {
  const std::string id = create("Tâche", {"A", "B", "A"});
  const std::vector<std::string> old_ids =
      column("SELECT id FROM subtasks WHERE task_id = '" + id + "' ORDER BY position");
  exec("UPDATE subtasks SET is_done = 1, completed_at = 77 WHERE id = '" + old_ids[0] + "'");

  // Old steps A, B, A and new steps A, C, A: both A ids stay at their places with their done
  // state, B's row is deleted, and " C " is trimmed and gets a new id.
  ASSERT_TRUE(store().update_task(id, 1, {"Tâche", "", std::nullopt, {"A", " C ", "A"}}, kNow));
  const std::vector<std::string> ids =
      column("SELECT id FROM subtasks WHERE task_id = '" + id + "' ORDER BY position");
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], old_ids[0]);
  EXPECT_EQ(ids[2], old_ids[2]);
  EXPECT_NE(ids[1], old_ids[1]);
  EXPECT_EQ(steps_of(id), "A:1:77 C:0:NULL A:0:NULL ");
  EXPECT_EQ(value("SELECT count(*) FROM subtasks WHERE id = '" + old_ids[1] + "'"), "0");
}

TEST_F(TasksTest, ReorderingKeepsStepsAndRenamingMakesNewOnes) {
  const std::string id = create("Tâche", {"Un", "Deux", "trois"});
  exec("UPDATE subtasks SET is_done = 1, completed_at = 88 WHERE title = 'Deux'");
  const std::string un = value("SELECT id FROM subtasks WHERE title = 'Un'");
  const std::string deux = value("SELECT id FROM subtasks WHERE title = 'Deux'");
  const std::string trois = value("SELECT id FROM subtasks WHERE title = 'trois'");

  ASSERT_TRUE(
      store().update_task(id, 1, {"Tâche", "", std::nullopt, {"Deux", "Un", "Trois"}}, kNow));
  // Reordering keeps the ids of Deux and Un, and Deux keeps its done state. "trois" to "Trois"
  // differs in case, so it counts as a new step with a new id.
  EXPECT_EQ(steps_of(id), "Deux:1:88 Un:0:NULL Trois:0:NULL ");
  EXPECT_EQ(value("SELECT id FROM subtasks WHERE position = 0"), deux);
  EXPECT_EQ(value("SELECT id FROM subtasks WHERE position = 1"), un);
  EXPECT_NE(value("SELECT id FROM subtasks WHERE position = 2"), trois);
}

TEST_F(TasksTest, EditingATaskInProgressAnswersItsRemindersAndRearms) {
  const std::string id = create("Tâche");
  start(id, kNow - 60000);
  exec("UPDATE reminder_state SET stage = 2, next_due_at = 1");
  add_event("e1", id);
  add_event("e2", id, "stage_2", "'superseded'");

  // Open events are answered edited, while already answered ones stay. The row rearms at stage 0
  // with next_due_at kNow + 20 minutes, replacing the forced value 1.
  ASSERT_TRUE(store().update_task(id, 2, {"Tâche", "", std::nullopt, {}}, kNow));
  EXPECT_EQ(response_of("e1"), "edited");
  EXPECT_EQ(response_of("e2"), "superseded");
  EXPECT_EQ(value("SELECT stage FROM reminder_state"), "0");
  EXPECT_EQ(int_value("SELECT next_due_at FROM reminder_state"), kNow + 20 * kMinute);
}

TEST_F(TasksTest, EditingATaskNotInProgressWritesNoReminderState) {
  const std::string todo = create("À faire");
  const std::string paused = create("En pause");
  start(paused, kNow - 60000);
  ASSERT_TRUE(store().transition_task(paused, 2, "pause", false, kNow - 30000));
  const std::string paused_row = value("SELECT quote(next_due_at) || last_interaction_at "
                                       "FROM reminder_state WHERE task_id = '" +
                                       paused + "'");
  add_event("e1", todo);

  ASSERT_TRUE(store().update_task(todo, 1, {"À faire", "x", std::nullopt, {}}, kNow));
  // Version 3 for the paused task: creation, start, pause.
  ASSERT_TRUE(store().update_task(paused, 3, {"En pause", "x", std::nullopt, {}}, kNow));
  EXPECT_EQ(response_of("e1"), "edited");
  EXPECT_EQ(value("SELECT count(*) FROM reminder_state WHERE task_id = '" + todo + "'"), "0");
  EXPECT_EQ(value("SELECT quote(next_due_at) || last_interaction_at FROM reminder_state "
                  "WHERE task_id = '" +
                  paused + "'"),
            paused_row);
}

TEST_F(TasksTest, UpdatePassesOnThePreferencesMessage) {
  const std::string id = create("Tâche");
  store_unreadable_preferences();
  const std::string before = dump();
  auto updated = store().update_task(id, 1, {"Autre", "", std::nullopt, {}}, kNow);
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error(), kSettingsUnreadable);
  EXPECT_EQ(dump(), before);
}

TEST_F(TasksTest, FailedUpdateLeavesNothing) {
  const std::string id = create("Tâche", {"A", "B"});
  start(id);
  add_event("e1", id);
  store().resume_task_id = id;
  fail_inserts("subtasks", "NEW.title = 'boom'");
  const std::string before = dump();
  // The insert of the second step fails, so the whole update is rolled back, and resume_task_id
  // keeps the task's id.
  auto updated = store().update_task(id, 2, {"Nouveau", "n", 5, {"B", "boom"}}, kNow + 1);
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error(), kDatabaseUnavailable);
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(store().resume_task_id, id);
}

TEST_F(TasksTest, EditAndDeleteWithdrawOnlyTheirOwnResumeOffer) {
  const std::string offered = create("Offerte");
  const std::string other = create("Autre");
  store().resume_task_id = offered;
  store().resume_pending = true;

  ASSERT_TRUE(store().update_task(other, 1, {"Autre", "", std::nullopt, {}}, kNow));
  // Version 2 here because the update just above bumped it.
  ASSERT_TRUE(store().delete_task(other, 2));
  EXPECT_EQ(store().resume_task_id, offered);
  EXPECT_TRUE(store().resume_pending);

  ASSERT_TRUE(store().update_task(offered, 1, {"Offerte", "", std::nullopt, {}}, kNow));
  // Editing the offered task clears both offer fields; deleting it does the same below.
  EXPECT_FALSE(store().resume_task_id);
  EXPECT_FALSE(store().resume_pending);

  store().resume_task_id = offered;
  store().resume_pending = true;
  ASSERT_TRUE(store().delete_task(offered, 2));
  EXPECT_FALSE(store().resume_task_id);
  EXPECT_FALSE(store().resume_pending);
}

TEST_F(TasksTest, DeleteTakesStepsRemindersAndEventsAlong) {
  const std::string id = create("Tâche", {"a", "b"});
  const std::string kept = create("Gardée", {"c"});
  start(id);
  add_event("e1", id);
  add_event("e2", kept);
  auto snapshot = store().delete_task(id, 2);
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_EQ(find_task(*snapshot, id), nullptr);
  EXPECT_NE(find_task(*snapshot, kept), nullptr);
  // Only the kept task's single step remains, and its event e2 stays while the deleted task's
  // reminder row and event go.
  EXPECT_EQ(value("SELECT count(*) FROM subtasks"), "1");
  EXPECT_EQ(value("SELECT count(*) FROM reminder_state"), "0");
  EXPECT_EQ(column("SELECT id FROM reminder_events"), std::vector<std::string>{"e2"});
}

} // namespace
} // namespace vantoli::testing
