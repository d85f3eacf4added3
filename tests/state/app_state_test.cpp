/*
 * Checks how AppState's lock reports its outcomes. Work's own result, even a failure message,
 * comes back inside the outer success. An exception thrown by the work becomes LockFailure::fault
 * and poisons the lock, and from then on every taker is refused without its work running.
 * apply_change and get_snapshot each turn a poisoned lock into their own restart text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "state/change.hpp"
#include "support/app_fixture.hpp"

namespace vantoli::testing {
namespace {

using ::testing::IsEmpty;

class AppStateTest : public AppFixture {
protected:
  // Throws from inside the work so with_store answers LockFailure::fault and leaves the state
  // poisoned, which is the starting point the later tests rely on.
  void poison() {
    auto result = state->with_store([](Store&) -> int { throw std::runtime_error("boom"); });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), LockFailure::fault);
  }
};

TEST_F(AppStateTest, WorkGetsTheStoreAndItsResult) {
  auto result = state->with_store([](Store& store) { return store.db() != nullptr; });
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(*result);
  EXPECT_FALSE(state->poisoned());
}

TEST_F(AppStateTest, AMessageFromTheWorkIsNotAFault) {
  // The outer expected holds a value because the lock itself succeeded; the failure lives in the
  // inner Result, so it does not poison anything.
  auto result = state->with_store([](Store&) -> Result<int> { return fail("Refusé."); });
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->error(), "Refusé.");
  EXPECT_FALSE(state->poisoned());
}

TEST_F(AppStateTest, AnExceptionPoisonsTheLockForGood) {
  poison();
  EXPECT_TRUE(state->poisoned());
  // Three refusals in a row show the poison is permanent and is not cleared by reporting it once.
  for (int i = 0; i < 3; ++i) {
    bool ran = false;
    auto result = state->with_store([&](Store&) { ran = true; });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), LockFailure::poisoned);
    // ran staying false proves the work is never called once the lock is poisoned.
    EXPECT_FALSE(ran);
  }
}

TEST_F(AppStateTest, EveryTakerOfAPoisonedLockGetsItsOwnText) {
  poison();
  bool ran = false;
  for (int i = 0; i < 2; ++i) {
    auto change = apply_change(*app, ChangeCommand::create_task, [&](Store& store, Millis now) {
      ran = true;
      return store.create_task(task_input("Jamais"), now);
    });
    ASSERT_FALSE(change.has_value());
    EXPECT_EQ(change.error(),
              "Le service local doit être redémarré. Fermez puis relancez Vantoli.");

    auto snapshot = get_snapshot(*state);
    ASSERT_FALSE(snapshot.has_value());
    EXPECT_EQ(snapshot.error(), "Le service local doit être redémarré. Relancez Vantoli.");
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(clock_reads.load(), 0); // the clock is not read either
  // An empty log means neither the desktop refresh nor the changed event ran for a refused change.
  EXPECT_THAT(log.entries(), IsEmpty());
  EXPECT_EQ(kRestartSetupText, "Le service local doit être redémarré.");
}

TEST_F(AppStateTest, AFaultInsideTheChangeStepPoisonsAndAnswersTheRestartText) {
  // close_reminder_window runs after the store operation has succeeded, so this throws in the
  // desktop refresh rather than in the store.
  desktop.inside = [](const std::string& operation) {
    if (operation == "close_reminder_window") {
      throw std::runtime_error("window gone");
    }
  };
  auto change = apply_change(*app, ChangeCommand::create_task, [](Store& store, Millis now) {
    return store.create_task(task_input("Avant la panne"), now);
  });
  ASSERT_FALSE(change.has_value());
  EXPECT_EQ(change.error(), "Le service local doit être redémarré. Fermez puis relancez Vantoli.");
  EXPECT_TRUE(state->poisoned());
  // The fault stops the step before it emits, so no change is announced.
  EXPECT_EQ(log.count("emit vantoli:changed null"), 0u);
}

} // namespace
} // namespace vantoli::testing
