/*
 * Tests ReminderService::run_pass, a single step of the service loop. A pass reapplies preferences
 * to the desktop, delivers any reminder the tick emits, announces the change, and then sleeps 5 s.
 * FakeClocks replaces real time: its sleep records the duration and moves both clocks, so a pass
 * never waits. The fixture's log lists desktop operations and emitted events in order. Tests check
 * that log, the fake desktop's delivered notices, the last_resume_at session value, and whether a
 * fault poisons the shared state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "reminders/service.hpp"
#include "state/events.hpp"
#include "support/app_fixture.hpp"

namespace vantoli::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The log line of the service-error event that a suspended pass emits. It is the last entry, or
// the only one, in several tests.
const std::string kSuspended =
    "emit vantoli:service-error \"Les rappels sont suspendus. Quitte puis relance Vantoli. Tes "
    "tâches enregistrées sont conservées.\"";

// Both clocks move only when the service sleeps, or when a test moves them.
struct FakeClocks {
  Millis wall = kNoon;
  std::chrono::nanoseconds monotonic{1'000'000'000'000};
  std::vector<std::chrono::nanoseconds> sleeps;

  void advance(std::chrono::nanoseconds d) {
    // Wall time moves in whole milliseconds, so any part below 1 ms moves only the monotonic
    // clock. For example, advance(60s + 1ns) adds 60000 ms to wall and 60000000001 ns to
    // monotonic.
    wall += std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    monotonic += d;
  }
  // The lambdas capture this, so the clocks must outlive the service. ServiceTest declares clocks
  // before service, so service is destroyed first.
  ServiceClock clock() {
    return ServiceClock{[this] { return wall; }, [this] { return monotonic; },
                        [this](std::chrono::nanoseconds d) {
                          sleeps.push_back(d);
                          advance(d);
                        }};
  }
};

class ServiceTest : public AppFixture {
protected:
  ServiceTest() {
    Preferences preferences;
    preferences.onboarding_done = true;
    auto saved =
        with_store([&](Store& store) { return store.save_preferences(preferences, kNoon); });
    EXPECT_TRUE(saved.has_value());
    // The service is built inside the optional only after preferences are saved, using the
    // fixture's app and these fake clocks.
    service.emplace(*app, clocks.clock());
  }

  // A task due within the lead time, so that the next tick emits its deadline reminder.
  void add_due_task() {
    TaskInput input = task_input("Déclaration");
    // Ten minutes ahead is inside the default 15-minute deadline lead, so the next pass emits a
    // deadline.
    input.due_at = clocks.wall + 10 * 60000;
    auto created = with_store([&](Store& store) { return store.create_task(input, clocks.wall); });
    ASSERT_TRUE(created.has_value()) << created.error();
  }

  std::optional<std::string> last_resume_at() {
    return with_store([](Store& store) -> std::optional<std::string> {
      auto row = sql::Statement::prepare(
          store.db(), "SELECT value FROM session_state WHERE key = 'last_resume_at'");
      // Both a missing statement and a missing row give nullopt. A value that cannot be read as
      // text gives "?", so a comparison fails visibly.
      if (!row || !row->step().value_or(false)) {
        return std::nullopt;
      }
      return row->column_text(0).value_or("?");
    });
  }

  void pass() {
    // The log is cleared first, so entries() shows only this pass.
    log.clear();
    service->run_pass();
  }

  FakeClocks clocks;
  std::optional<ReminderService> service;
};

TEST_F(ServiceTest, APassWithoutReminderOnlyReappliesPreferences) {
  pass();
  EXPECT_THAT(log.entries(), ElementsAre("sync_preferences"));
  EXPECT_TRUE(desktop.synced.back().onboarding_done);
  // A pass ends with exactly one 5 s sleep.
  EXPECT_THAT(clocks.sleeps, ElementsAre(5s));
}

TEST_F(ServiceTest, APassThatEmitsDeliversThenAnnouncesOnce) {
  add_due_task();
  pass();
  auto entries = log.entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], "sync_preferences");
  EXPECT_THAT(entries[1], ::testing::StartsWith("deliver_reminder "));
  // After delivery the pass emits the changed event once, with a null payload.
  EXPECT_EQ(entries[2], "emit vantoli:changed null");
  ASSERT_EQ(desktop.delivered.size(), 1u);
  EXPECT_EQ(desktop.delivered[0].kind, "deadline");

  // The deadline is recorded: the next pass has nothing to say.
  pass();
  EXPECT_THAT(log.entries(), ElementsAre("sync_preferences"));
}

TEST_F(ServiceTest, AReminderThatWasNotHandedOverIsStillAnnounced) {
  desktop.deliver_result = std::unexpected(std::string("Le rappel reste disponible dans Vantoli."));
  add_due_task();
  pass();
  // A delivery the adapter refuses is recorded in the event, not raised, so the pass still goes on
  // to announce the change.
  EXPECT_EQ(log.entries().back(), "emit vantoli:changed null");
}

TEST_F(ServiceTest, AFailingDeliveryFailsThePass) {
  add_due_task();
  // Between the tick and the delivery, the event's record becomes unreadable.
  sqlite3* db = with_store([](Store& store) { return store.db(); });
  // inside runs during each fake desktop operation. Here it acts at sync_preferences, which comes
  // before delivery. The metadata 'x' makes the delivery step fail to read the event.
  desktop.inside = [db](const std::string& operation) {
    if (operation == "sync_preferences") {
      ASSERT_TRUE(sql::exec(db, "UPDATE reminder_events SET metadata = 'x'").has_value());
    }
  };
  pass();
  // The failed delivery ends the pass with the suspended message, with no delivery and no changed
  // event.
  EXPECT_THAT(log.entries(), ElementsAre("sync_preferences", kSuspended));
  EXPECT_THAT(desktop.delivered, IsEmpty());
}

TEST_F(ServiceTest, TimeJumpsMarkAResume) {
  struct Case {
    const char* name;
    std::chrono::milliseconds wall_jump;
    // Monotonic time from the end of the previous pass to the start of this one; the normal
    // 5 s sleep is part of it.
    std::chrono::nanoseconds since_last_pass;
    bool marks;
  };
  const std::vector<Case> cases{
      {"wall clock 10 s ahead", 10s, 5s, true}, {"wall clock 3 s ahead", 3s, 5s, false},
      {"wall clock 6 s back", -6s, 5s, true},   {"asleep 61 s", 0ms, 61s, true},
      {"asleep exactly 60 s", 0ms, 60s, false}, {"asleep 60 s and 1 ns", 0ms, 60s + 1ns, true},
  };
  for (const auto& c : cases) {
    pass(); // settles both clock readings
    // Clearing session_state removes last_resume_at, so each case sees only the mark its own pass
    // makes.
    with_store([](Store& store) {
      return sql::exec(store.db(), "DELETE FROM session_state").has_value();
    });
    clocks.wall += c.wall_jump.count();
    // The previous pass's own 5 s sleep already counts toward the gap, so only the rest is added
    // here. For "wall clock 10 s ahead", wall moves 15 s against 5 s of monotonic time, a 10 s
    // disagreement, which marks. With 3 s ahead it does not.
    clocks.advance(c.since_last_pass - 5s);
    // now is read before the pass, because the pass's closing sleep moves the wall clock. The mark
    // stores the wall time read when the pass started.
    Millis now = clocks.wall;
    pass();
    if (c.marks) {
      EXPECT_EQ(last_resume_at(), std::to_string(now)) << c.name;
    } else {
      EXPECT_EQ(last_resume_at(), std::nullopt) << c.name;
    }
  }
}

TEST_F(ServiceTest, ALongPassMakesTheNextOneMarkAResume) {
  // As if a command held the store lock for 7 seconds while this pass waited for it.
  desktop.inside = [this](const std::string& operation) {
    if (operation == "sync_preferences") {
      // The 7 s pass makes no mark itself. The next pass, which follows its normal 5 s sleep, does
      // mark.
      clocks.advance(7s);
    }
  };
  pass();
  EXPECT_EQ(last_resume_at(), std::nullopt);
  desktop.inside = nullptr;
  Millis next = clocks.wall;
  pass();
  EXPECT_EQ(last_resume_at(), std::to_string(next));
}

TEST_F(ServiceTest, APoisonedLockSuspendsEveryPass) {
  // A throw inside with_store leaves the shared state poisoned. Every later pass then only emits
  // the suspended message, yet still sleeps, so the loop keeps its pace.
  auto poisoned = state->with_store([](Store&) -> int { throw std::runtime_error("boom"); });
  ASSERT_FALSE(poisoned.has_value());
  for (int i = 0; i < 3; ++i) {
    pass();
    EXPECT_THAT(log.entries(), ElementsAre(kSuspended));
  }
  EXPECT_EQ(clocks.sleeps.size(), 3u);
}

TEST_F(ServiceTest, AFaultInsideThePassPoisonsAndSuspends) {
  desktop.inside = [](const std::string& operation) {
    if (operation == "sync_preferences") {
      // A throw from a desktop operation during the pass poisons the state, as state->poisoned()
      // shows below.
      throw std::runtime_error("window lock");
    }
  };
  pass();
  EXPECT_THAT(log.entries(), ElementsAre("sync_preferences", kSuspended));
  EXPECT_TRUE(state->poisoned());
}

TEST_F(ServiceTest, UnreadablePreferencesSuspend) {
  with_store([](Store& store) {
    // '[]' is valid JSON but not a settings object. The pass suspends before sync_preferences
    // runs.
    return sql::exec(store.db(), "UPDATE preferences SET value = '[]'").has_value();
  });
  pass();
  EXPECT_THAT(log.entries(), ElementsAre(kSuspended));
}

TEST_F(ServiceTest, EmitFailuresAreIgnored) {
  // With every emit failing, passes still sleep and deliver. The second pass does not deliver the
  // same deadline again.
  events.fail = true;
  add_due_task();
  pass();
  pass();
  EXPECT_EQ(clocks.sleeps.size(), 2u);
  EXPECT_EQ(desktop.delivered.size(), 1u);
}

} // namespace
} // namespace vantoli::testing
