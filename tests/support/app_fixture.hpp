/*
 * Extends the real-store AppState fixture with an AppHandle wired to a fake desktop and a fake
 * event emitter that both write to one CallLog. The clock closure counts its reads and returns an
 * adjustable time that starts at kNoon.
 */
#pragma once

// The shared store behind AppState, with the desktop, the events and the clock faked.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "state/app.hpp"
#include "support/app_state_test.hpp"
#include "support/fakes.hpp"

namespace vantoli::testing {

class AppFixture : public AppStateTest {
protected:
  AppFixture() {
    app = std::make_unique<AppHandle>(AppHandle{*state, desktop, events, [this] {
                                                  ++clock_reads;
                                                  return clock.load();
                                                }});
  }

  // Declared before desktop and events because both keep a reference to it, and members are built
  // in declaration order.
  CallLog log;
  FakeDesktop desktop{log};
  FakeEvents events{log};
  std::atomic<Millis> clock{kNoon};
  std::atomic<int> clock_reads{0};
  std::unique_ptr<AppHandle> app;
};

inline TaskInput task_input(std::string title) {
  TaskInput input;
  input.title = std::move(title);
  return input;
}

} // namespace vantoli::testing
