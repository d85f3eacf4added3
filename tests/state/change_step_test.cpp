/*
 * Tests apply_change, which reads the clock once and runs a store operation with that time under
 * the state lock. On success it refreshes the desktop while still holding the lock: it clears the
 * reminder banner unless the command creates a task, closes the reminder window, and syncs the new
 * snapshot's preferences. Only after the lock is released does it emit vantoli:changed. A failing
 * operation returns its message with no desktop call and no event, a failing emit is ignored, and
 * get_snapshot only reads the store.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "state/change.hpp"
#include "state/events.hpp"
#include "support/app_fixture.hpp"

namespace vantoli::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ChangeStepTest : public AppFixture {
protected:
  // A store operation that logs when it runs and which time it was given.
  StoreOperation logged(StoreOperation inner) {
    // Logs "op <now>" before running the inner operation, so the log shows both where the
    // operation ran relative to the desktop calls and which time it was given.
    return [this, inner](Store& store, Millis now) {
      log.add("op " + std::to_string(now));
      return inner(store, now);
    };
  }
  StoreOperation create(std::string title) {
    return logged(
        [title](Store& store, Millis now) { return store.create_task(task_input(title), now); });
  }
};

TEST_F(ChangeStepTest, SuccessRunsOperationRefreshesUnderLockThenAnnounces) {
  Store* seen = nullptr;
  // Returning load_snapshot makes the result mirror the store, and recording the Store pointer
  // proves the operation was handed the store.
  auto snapshot = apply_change(*app, ChangeCommand::update_task, logged([&](Store& store, Millis) {
    seen = &store;
    return load_snapshot(store);
  }));
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
  EXPECT_NE(seen, nullptr);
  // One read per change, taken before the operation; the "op" entry below shows the operation
  // received that same time, kNoon.
  EXPECT_EQ(clock_reads.load(), 1);
  // update_task clears the banner, so all four steps appear, in this exact order, after the
  // operation.
  EXPECT_THAT(log.entries(), ElementsAre("op " + std::to_string(kNoon), "clear_reminder_banner",
                                         "close_reminder_window", "sync_preferences",
                                         "emit vantoli:changed null"));
}

TEST_F(ChangeStepTest, CreatingATaskLeavesTheShownNotificationInPlace) {
  auto snapshot = apply_change(*app, ChangeCommand::create_task, create("Écrire"));
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
  ASSERT_EQ(snapshot->tasks.size(), 1u);
  EXPECT_EQ(snapshot->tasks[0].created_at, kNoon);
  // Same sequence as for an update but without clear_reminder_banner, and created_at equals the
  // time read from the clock.
  EXPECT_THAT(log.entries(), ElementsAre("op " + std::to_string(kNoon), "close_reminder_window",
                                         "sync_preferences", "emit vantoli:changed null"));
}

TEST_F(ChangeStepTest, OnlyCreateKeepsTheBanner) {
  // Every command except create_task clears the banner; the streamed name identifies any command
  // that does not.
  for (auto command : {ChangeCommand::update_task, ChangeCommand::delete_task,
                       ChangeCommand::transition_task, ChangeCommand::set_subtask,
                       ChangeCommand::save_preferences, ChangeCommand::acknowledge_reminder,
                       ChangeCommand::set_hyperfocus, ChangeCommand::dismiss_notice}) {
    EXPECT_TRUE(clears_reminder_banner(command)) << change_command_name(command);
  }
  EXPECT_FALSE(clears_reminder_banner(ChangeCommand::create_task));
}

TEST_F(ChangeStepTest, SyncReceivesTheNewSnapshotsPreferences) {
  Preferences changed;
  changed.theme = "dark";
  changed.onboarding_done = true;
  // The saved preferences reach sync_preferences exactly once, which shows the sync gets the
  // snapshot produced by the operation.
  auto snapshot =
      apply_change(*app, ChangeCommand::save_preferences,
                   [&](Store& store, Millis now) { return store.save_preferences(changed, now); });
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
  ASSERT_EQ(desktop.synced.size(), 1u);
  EXPECT_EQ(desktop.synced[0], changed);
}

TEST_F(ChangeStepTest, FailureGivesTheMessageAndTouchesNothingElse) {
  auto snapshot =
      apply_change(*app, ChangeCommand::update_task, logged([](Store&, Millis) -> Result<Snapshot> {
        return fail("La tâche a changé ailleurs.");
      }));
  ASSERT_FALSE(snapshot.has_value());
  EXPECT_EQ(snapshot.error(), "La tâche a changé ailleurs.");
  // Only the operation's own entry appears: no desktop call and no event follow a failure.
  EXPECT_THAT(log.entries(), ElementsAre("op " + std::to_string(kNoon)));
}

TEST_F(ChangeStepTest, StoreRefusalThroughARealOperationIsPassedOnUnchanged) {
  auto created = apply_change(*app, ChangeCommand::create_task, create("Lire"));
  ASSERT_TRUE(created.has_value()) << created.error();
  const Task& task = created->tasks.at(0);
  // Clearing the log after the successful create leaves only what the stale update produces.
  log.clear();
  auto stale = apply_change(*app, ChangeCommand::update_task, [&](Store& store, Millis now) {
    // Passing version + 1 makes the expected version differ from the stored one, so the store
    // refuses the update. This operation is not wrapped in logged, so an empty log means nothing
    // ran after the refusal.
    return store.update_task(task.id, task.version + 1, task_input("Relire"), now);
  });
  ASSERT_FALSE(stale.has_value());
  EXPECT_FALSE(stale.error().empty());
  EXPECT_THAT(log.entries(), IsEmpty());
}

TEST_F(ChangeStepTest, FailedEmitIsIgnored) {
  // emit now returns an error, but apply_change still returns the snapshot.
  events.fail = true;
  auto snapshot = apply_change(*app, ChangeCommand::create_task, create("Sans fenêtre"));
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
  EXPECT_EQ(snapshot->tasks.size(), 1u);
}

TEST_F(ChangeStepTest, DesktopRefreshHoldsTheLockAndTheEventDoesNot) {
  // Another taker that asks for the lock during the refresh gets it only after the refresh;
  // one that asks during the event gets it at once.
  std::thread during_refresh;
  desktop.inside = [&](const std::string& operation) {
    if (operation == "close_reminder_window") {
      // This thread asks for the lock during the refresh; it can only log "taker" once the refresh
      // has finished and released the lock.
      during_refresh = std::thread([&] { state->with_store([&](Store&) { log.add("taker"); }); });
    }
  };
  bool taken_during_event = false;
  events.inside = [&](const std::string&) {
    // If the lock were still held during the emit, this taker would block and the 30-second wait
    // would time out, leaving taken_during_event false.
    auto other = std::async(std::launch::async,
                            [&] { return state->with_store([](Store&) {}).has_value(); });
    taken_during_event =
        other.wait_for(std::chrono::seconds(30)) == std::future_status::ready && other.get();
  };
  auto snapshot = apply_change(*app, ChangeCommand::update_task,
                               [](Store& store, Millis) { return load_snapshot(store); });
  // Joining first ensures the blocked taker has logged before the order is checked.
  during_refresh.join();
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_TRUE(taken_during_event);
  auto entries = log.entries();
  auto position = [&](const std::string& e) {
    return std::find(entries.begin(), entries.end(), e) - entries.begin();
  };
  // "taker" coming after sync_preferences shows the other thread waited for the whole refresh.
  EXPECT_GT(position("taker"), position("sync_preferences"));
}

TEST_F(ChangeStepTest, DismissingAVanishedNoticeStillRunsTheWholeStep) {
  // The notice id matches nothing stored, yet the operation succeeds and all four steps still run;
  // there is no "op" entry because this operation is not wrapped.
  auto snapshot = apply_change(*app, ChangeCommand::dismiss_notice, [](Store& store, Millis) {
    return store.dismiss_notice("00000000-0000-4000-8000-000000000000");
  });
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
  EXPECT_THAT(log.entries(), ElementsAre("clear_reminder_banner", "close_reminder_window",
                                         "sync_preferences", "emit vantoli:changed null"));
}

TEST_F(ChangeStepTest, GetSnapshotReadsOnlyTheStore) {
  ASSERT_TRUE(apply_change(*app, ChangeCommand::create_task, create("Une")).has_value());
  log.clear();
  for (int i = 0; i < 3; ++i) {
    auto snapshot = get_snapshot(*state);
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
    EXPECT_EQ(snapshot->tasks.size(), 1u);
  }
  EXPECT_THAT(log.entries(), IsEmpty());
  // The single clock read comes from the create above: repeated snapshots neither read the clock
  // nor log anything.
  EXPECT_EQ(clock_reads.load(), 1);
}

} // namespace
} // namespace vantoli::testing
