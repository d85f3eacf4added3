#pragma once

// A real store in a fresh folder behind AppState, with the desktop, the events and the clock
// faked.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "commands/fakes.hpp"
#include "commands/state/app.hpp"
#include "support/temp_dir.hpp"

namespace vantoli::testing {

// 2026-03-10 12:00:00 UTC: a Tuesday noon, outside the default quiet hours.
inline constexpr Millis kNoon = 1773144000000;

class AppFixture : public ::testing::Test {
protected:
  AppFixture() {
    setenv("TZ", "UTC", 1);
    tzset();
    auto store = open_store(dir.file("vantoli.sqlite3"));
    if (!store) {
      ADD_FAILURE() << store.error();
      std::abort();
    }
    state = std::make_unique<AppState>(std::move(*store));
    app = std::make_unique<AppHandle>(AppHandle{*state, desktop, events, [this] {
                                                  ++clock_reads;
                                                  return clock.load();
                                                }});
  }

  // Runs work on the store under the lock, for set-up and checks.
  template <class F> auto with_store(F&& work) {
    auto result = state->with_store(std::forward<F>(work));
    EXPECT_TRUE(result.has_value());
    return std::move(*result);
  }

  TempDir dir;
  CallLog log;
  FakeDesktop desktop{log};
  FakeEvents events{log};
  std::atomic<Millis> clock{kNoon};
  std::atomic<int> clock_reads{0};
  std::unique_ptr<AppState> state;
  std::unique_ptr<AppHandle> app;
};

inline TaskInput task_input(std::string title) {
  TaskInput input;
  input.title = std::move(title);
  return input;
}

} // namespace vantoli::testing
