/*
 * Tests how preferences decide whether the reminder window may exist and which theme windows get,
 * and how sync_preferences applies them to the fake shell's windows. reminder_window_permitted
 * needs every condition set by window_allowed at once. window_theme_for maps a theme name to a
 * shell theme or to none. sync_preferences sends a theme to the main and reminder windows only
 * when it changes, and closes a reminder window that is no longer allowed. It also records the
 * allowed flag and the applied theme in the runtime.
 */
#include "platform/preferences_sync.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "platform/desktop_fixture.hpp"

namespace vantoli::testing {
namespace {

using Entries = std::vector<std::string>;

// Preferences under which the reminder window is allowed.
Preferences window_allowed() {
  Preferences preferences;
  preferences.optional_window = true;
  preferences.onboarding_done = true;
  preferences.reminders_enabled = true;
  return preferences;
}

TEST(ReminderWindowPermission, NeedsEveryConditionOfTheTable) {
  EXPECT_TRUE(reminder_window_permitted(window_allowed()));
  struct Case {
    const char* what;
    std::function<void(Preferences&)> change;
  };
  const Case cases[] = {
      {"optional window off", [](Preferences& p) { p.optional_window = false; }},
      {"privacy mode", [](Preferences& p) { p.privacy_mode = true; }},
      {"calm mode", [](Preferences& p) { p.calm_mode = true; }},
      {"calm theme", [](Preferences& p) { p.theme = "calm"; }},
      {"reminders off", [](Preferences& p) { p.reminders_enabled = false; }},
      {"onboarding not done", [](Preferences& p) { p.onboarding_done = false; }},
  };
  // Each case changes exactly one setting of an allowed set, so a failure names the single
  // condition that was not enforced.
  for (const auto& c : cases) {
    auto preferences = window_allowed();
    c.change(preferences);
    EXPECT_FALSE(reminder_window_permitted(preferences)) << c.what;
  }
  // Only the calm theme blocks the window; the other named themes leave it allowed.
  for (const char* theme : {"system", "light", "dark"}) {
    auto preferences = window_allowed();
    preferences.theme = theme;
    EXPECT_TRUE(reminder_window_permitted(preferences)) << theme;
  }
}

TEST(WindowTheme, FollowsTheThemePreference) {
  EXPECT_EQ(window_theme_for("dark"), shell::Theme::Dark);
  EXPECT_EQ(window_theme_for("calm"), shell::Theme::Dark);
  EXPECT_EQ(window_theme_for("light"), shell::Theme::Light);
  EXPECT_EQ(window_theme_for("system"), std::nullopt);
  // Names match case-sensitively. Anything unknown, including the empty name, gives no theme, just
  // as system does.
  EXPECT_EQ(window_theme_for(""), std::nullopt);
  EXPECT_EQ(window_theme_for("Dark"), std::nullopt);
}

class PreferencesSyncTest : public PlatformFixture {};

TEST_F(PreferencesSyncTest, TheFirstSyncAppliesTheThemeToBothWindowsThenOnlyChangesDo) {
  auto& app = install();
  shell.add_window("reminder");
  Preferences preferences; // theme "system"
  app.sync_preferences(preferences);
  EXPECT_EQ(shell.log.entries(), (Entries{"main.theme none", "reminder.theme none",
                                          "reminder.close"})); // not allowed: closed
  // The first sync closed the reminder window, so it is added again. The second sync keeps the
  // theme system, unchanged, so it logs no theme request. Because the window is now allowed, it
  // logs no close either.
  shell.add_window("reminder");
  shell.log.clear();
  preferences = window_allowed();
  app.sync_preferences(preferences);
  EXPECT_TRUE(shell.log.entries().empty());
  EXPECT_TRUE(runtime().reminder_window_allowed.load());

  preferences.theme = "calm";
  app.sync_preferences(preferences);
  // Calm is dark, and forbids the reminder window.
  EXPECT_EQ(shell.log.entries(),
            (Entries{"main.theme dark", "reminder.theme dark", "reminder.close"}));
  EXPECT_FALSE(runtime().reminder_window_allowed.load());
  std::lock_guard guard(runtime().theme_lock);
  // The runtime stores the preference name calm, not the dark theme it mapped to.
  EXPECT_EQ(runtime().applied_theme, "calm");
}

TEST_F(PreferencesSyncTest, ARefusedThemeRequestIsIgnored) {
  auto& app = install();
  // With no reminder window open, only the main window is asked. Its refusal neither stops the
  // sync nor changes the allowed flag.
  main->failing.insert("theme dark");
  auto preferences = window_allowed();
  preferences.theme = "dark";
  app.sync_preferences(preferences);
  EXPECT_EQ(shell.log.entries(), (Entries{"main.theme dark"}));
  EXPECT_TRUE(runtime().reminder_window_allowed.load());
}

TEST_F(PreferencesSyncTest, AnOpenReminderWindowClosesOnceItIsNoLongerAllowed) {
  auto& app = install();
  // This first sync runs before the window exists. The later sync therefore logs only the close,
  // and no theme requests because the theme did not change.
  app.sync_preferences(window_allowed());
  shell.add_window("reminder");
  shell.log.clear();
  auto preferences = window_allowed();
  preferences.privacy_mode = true;
  app.sync_preferences(preferences);
  EXPECT_EQ(shell.log.entries(), (Entries{"reminder.close"}));
  EXPECT_EQ(shell.window("reminder"), nullptr);
  // The close is not a stale-making close: the generation stays.
  EXPECT_EQ(runtime().reminder_window_generation.load(), 0u);
}

} // namespace
} // namespace vantoli::testing
