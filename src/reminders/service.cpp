/*
 * Runs the reminder engine's periodic pass. Each run_pass compares how far the wall clock and the
 * monotonic clock moved to detect a time jump, runs pass_under_lock inside the store lock, emits
 * events once the lock is released, then sleeps; ServiceClock supplies the clocks and the sleep.
 */
#include "reminders/service.hpp"

#include <thread>
#include <utility>

#include "records/json_writer.hpp"
#include "reminders/delivery.hpp"
#include "reminders/tick.hpp"
#include "state/events.hpp"

namespace vantoli {

ServiceClock system_service_clock() {
  return ServiceClock{
      system_now_ms,
      [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
      },
      [](std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); },
  };
}

ReminderService::ReminderService(AppHandle& app, ServiceClock clock)
    : app_(app), clock_(std::move(clock)), last_wall_ms_(clock_.wall_ms()),
      last_instant_(clock_.monotonic()) {}

Result<bool> ReminderService::pass_under_lock(Store& store, Millis now, bool time_jumped) {
  if (time_jumped) {
    if (auto marked = mark_resume(store, now); !marked) {
      return fail(std::move(marked.error()));
    }
  }
  auto notices = reminder_tick(store, now);
  if (!notices) {
    return fail(std::move(notices.error()));
  }
  auto preferences = load_preferences(store.db());
  if (!preferences) {
    return fail(std::move(preferences.error()));
  }
  app_.desktop.sync_preferences(*preferences);
  for (const Notice& notice : *notices) {
    // The first failing delivery ends the pass; later notices are not attempted in it.
    if (auto delivered = deliver_native_reminder(store, notice.id, now, app_.desktop); !delivered) {
      return fail(std::move(delivered.error()));
    }
  }
  // True whenever the tick emitted a notice, even if none was deliverable.
  return !notices->empty();
}

void ReminderService::run_pass() {
  using namespace std::chrono;
  const Millis now = clock_.wall_ms();
  const nanoseconds elapsed = clock_.monotonic() - last_instant_;
  const Millis elapsed_ms = duration_cast<milliseconds>(elapsed).count();
  // With the previous wall at 1000, now at 8000 and 5000 ms elapsed, drift is 2000: no jump; a
  // wall clock set 10 s ahead gives 12000.
  Millis drift = now - last_wall_ms_ - elapsed_ms;
  if (drift < 0) {
    drift = -drift;
  }
  const bool time_jumped = elapsed > kServiceElapsedThreshold || drift > kServiceDriftThresholdMs;

  auto locked =
      app_.state.with_store([&](Store& store) { return pass_under_lock(store, now, time_jumped); });
  // Events only once the lock is released. The failure's own message is not shown: the
  // windows learn that reminders are suspended.
  if (locked && *locked) {
    if (**locked) {
      emit_event(app_.events, kChangedEvent, std::string(kNullPayload));
    }
  } else {
    emit_event(app_.events, kServiceErrorEvent, json_string(kRemindersSuspendedText));
  }

  // Taken before the sleep, so the next pass's elapsed time includes the whole sleep.
  last_instant_ = clock_.monotonic();
  clock_.sleep(kServiceInterval);
  last_wall_ms_ = now;
}

void reminder_service_loop(AppHandle& app) {
  ReminderService service(app, system_service_clock());
  for (;;) {
    service.run_pass();
  }
}

} // namespace vantoli
