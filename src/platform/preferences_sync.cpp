/*
 * Derives the reminder window's permission and the native theme from the preferences and applies
 * them to the open windows.
 */
#include "platform/preferences_sync.hpp"

#include <mutex>

#include "platform/main_window.hpp"
#include "platform/reminder_window.hpp"
#include "rules/reminder_rules.hpp"

namespace vantoli {

bool reminder_window_permitted(const Preferences& preferences) {
  // All five conditions are needed; for example, privacy mode alone forbids the window even with
  // everything else on.
  return preferences.optional_window && !preferences.privacy_mode && !calm_mode_on(preferences) &&
         preferences.reminders_enabled && preferences.onboarding_done;
}

std::optional<shell::Theme> window_theme_for(std::string_view theme) {
  if (theme == "dark" || theme == "calm") {
    return shell::Theme::Dark;
  }
  if (theme == "light") {
    return shell::Theme::Light;
  }
  return std::nullopt;
}

void sync_preferences(PlatformDesktop& app, const Preferences& preferences) {
  auto& runtime = app.runtime();
  // Held for the whole call, so concurrent syncs apply the permission and the closing in one
  // piece.
  std::lock_guard window_guard(runtime.window_lock);
  const bool allowed = reminder_window_permitted(preferences);
  runtime.reminder_window_allowed.store(allowed);
  {
    std::lock_guard theme_guard(runtime.theme_lock);
    // The theme is applied only when the preference text changed. set_theme failures are ignored,
    // and a missing window is skipped.
    if (runtime.applied_theme != preferences.theme) {
      runtime.applied_theme = preferences.theme;
      const auto theme = window_theme_for(preferences.theme);
      for (auto label : {kMainLabel, kReminderLabel}) {
        if (auto window = app.shell().window(label)) {
          (void)window->set_theme(theme);
        }
      }
    }
  }
  if (!allowed) {
    if (auto reminder = app.shell().window(kReminderLabel)) {
      (void)reminder->close();
    }
  }
}

void PlatformDesktop::sync_preferences(const Preferences& preferences) {
  vantoli::sync_preferences(*this, preferences);
}

} // namespace vantoli
