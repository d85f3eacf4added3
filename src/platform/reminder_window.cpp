/*
 * Shows the reminder window, building it on a detached thread when it does not exist yet, and
 * closes it by raising a generation counter. show_reminder_window reads the generation first. Both
 * the existing-window path and the builder thread check it again under window_lock, so a close
 * that ran in between makes the window close instead of appear. reminder_window_opening stops a
 * second build from starting while one is under way, and the builder clears it once its build
 * attempt ends.
 */
#include "platform/reminder_window.hpp"

#include <mutex>
#include <string>

#include "platform/preferences_sync.hpp"
#include "records/json_writer.hpp"
#include "state/events.hpp"

namespace vantoli {
namespace {

// Read under window_lock by the show decisions, so that a close in between is seen.
bool still_wanted(PlatformRuntime& runtime, std::uint64_t generation) {
  // Both conditions must hold: showing is allowed and no close has raised the counter since
  // `generation` was read.
  return runtime.reminder_window_allowed.load() &&
         runtime.reminder_window_generation.load() == generation;
}

void emit_platform_error(PlatformDesktop& app, std::string_view text) {
  (void)emit_event(app.shell(), kPlatformErrorEvent, json_string(text));
}

} // namespace

shell::WindowConfig reminder_window_config(PlatformDesktop& app) {
  shell::WindowConfig config;
  config.label = kReminderLabel;
  config.page = kReminderPage;
  config.title = kReminderTitle;
  config.width = 520;
  config.height = 520;
  config.min_width = 360;
  config.min_height = 360;
  config.visible = false;
  config.focused = false;
  auto& runtime = app.runtime();
  // applied_theme is read under theme_lock; before the first sync it is empty and goes to
  // window_theme_for as it is.
  std::lock_guard theme_guard(runtime.theme_lock);
  config.theme = window_theme_for(runtime.applied_theme);
  return config;
}

Status show_reminder_window(PlatformDesktop& app) {
  auto& runtime = app.runtime();
  // Read before any check, so a later close makes this request stale: read 3, a close makes it 4,
  // and still_wanted(runtime, 3) is then false.
  const std::uint64_t generation = runtime.reminder_window_generation.load();
  if (auto window = app.shell().window(kReminderLabel)) {
    std::lock_guard window_guard(runtime.window_lock);
    if (!still_wanted(runtime, generation)) {
      return {};
    }
    auto visible = window->is_visible();
    // An unknown visibility and an already visible window both count as nothing to do.
    if (!visible || *visible) {
      return {};
    }
    if (!window->show()) {
      return std::unexpected(std::string(kReminderWindowUnavailableText));
    }
    return {};
  }

  bool idle = false;
  // Only the caller that turns false into true starts a builder; the others report success while
  // that build runs.
  if (!runtime.reminder_window_opening.compare_exchange_strong(idle, true)) {
    return {}; // a build is under way
  }
  if (!app.start_thread("vantoli-reminder-window",
                        [&app, generation] { reminder_window_thread(app, generation); })) {
    // Reset so that a later show can try again.
    runtime.reminder_window_opening.store(false);
    return std::unexpected(std::string(kReminderWindowUnavailableText));
  }
  return {};
}

void close_reminder_window(PlatformDesktop& app) {
  auto& runtime = app.runtime();
  std::lock_guard window_guard(runtime.window_lock);
  // Raised under window_lock so it cannot fall between a show decision's check and its show.
  runtime.reminder_window_generation.fetch_add(1);
  if (auto window = app.shell().window(kReminderLabel)) {
    (void)window->close();
  }
}

void reminder_window_thread(PlatformDesktop& app, std::uint64_t generation) {
  auto& runtime = app.runtime();
  if (!still_wanted(runtime, generation)) {
    runtime.reminder_window_opening.store(false);
    return;
  }
  auto config = reminder_window_config(app);
  auto built = app.shell().build_window(config);
  // Cleared before the lock and the show, and also when the build failed, so a later show can
  // start a new build.
  runtime.reminder_window_opening.store(false);
  if (!built) {
    emit_platform_error(app, kReminderWindowUnavailableText);
    return;
  }
  std::lock_guard window_guard(runtime.window_lock);
  // A window built for a stale generation is closed at once rather than left hidden.
  if (still_wanted(runtime, generation)) {
    if (!(*built)->show()) {
      emit_platform_error(app, kReminderStaysText);
    }
  } else {
    (void)(*built)->close();
  }
}

void PlatformDesktop::close_reminder_window() {
  vantoli::close_reminder_window(*this);
}

} // namespace vantoli
