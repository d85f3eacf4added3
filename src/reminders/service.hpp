#pragma once

// The heartbeat of the reminder engine: every five seconds one pass under the store lock
// (resume mark after a time jump, tick, preferences, native delivery), then the windows are
// told that the data changed, or that reminders are suspended.

#include <chrono>
#include <functional>

#include "records/records.hpp"
#include "state/app.hpp"

namespace vantoli {

inline constexpr std::chrono::seconds kServiceInterval{5};
// A pass that starts longer than this after the previous one ended marks a resume.
inline constexpr std::chrono::seconds kServiceElapsedThreshold{60};
// So does a wall clock that moved this much more, or less, than the monotonic clock.
inline constexpr Millis kServiceDriftThresholdMs = 5000;

// The clocks and the sleep of the service thread, injected so that tests drive passes.
struct ServiceClock {
  std::function<Millis()> wall_ms;
  std::function<std::chrono::nanoseconds()> monotonic;
  std::function<void(std::chrono::nanoseconds)> sleep;
};

ServiceClock system_service_clock();

class ReminderService {
public:
  // Reads both clocks, as before the first pass.
  ReminderService(AppHandle& app, ServiceClock clock);

  // One pass, its event, and the sleep that follows.
  void run_pass();

private:
  // Steps under the lock; true when the tick emitted a reminder.
  Result<bool> pass_under_lock(Store& store, Millis now, bool time_jumped);

  AppHandle& app_;
  ServiceClock clock_;
  Millis last_wall_ms_;
  std::chrono::nanoseconds last_instant_;
};

// The body of the thread "vantoli-reminders": never returns.
[[noreturn]] void reminder_service_loop(AppHandle& app);

} // namespace vantoli
