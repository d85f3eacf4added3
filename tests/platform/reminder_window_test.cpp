/*
 * Tests show_reminder_window and close_reminder_window. Showing either acts on an existing
 * reminder window or starts one builder thread that builds the window hidden and then shows it;
 * the runtime's reminder_window_opening flag marks that builder. Closing moves
 * reminder_window_generation on. A builder whose generation or permission changed before its build
 * builds nothing, and one whose generation changed during its build closes what it built.
 * ThreadRecorder keeps the thread bodies, so each test runs the builder when it chooses.
 */
#include "platform/reminder_window.hpp"

#include <gtest/gtest.h>

#include "platform/desktop_fixture.hpp"

namespace vantoli::testing {
namespace {

using Entries = std::vector<std::string>;
constexpr const char* kThread = "vantoli-reminder-window";
// The log line of the error event emitted when a build fails.
constexpr const char* kUnavailable =
    "emit vantoli:platform-error \"La fenêtre est indisponible. Le rappel reste dans Vantoli.\"";

class ReminderWindowTest : public PlatformFixture {
protected:
  // Installs the desktop and syncs preferences that allow the window, then clears the log so tests
  // see only the window's own calls.
  PlatformDesktop& allowed(const char* theme = "dark") {
    auto& app = install();
    Preferences preferences;
    preferences.optional_window = true;
    preferences.onboarding_done = true;
    preferences.theme = theme;
    app.sync_preferences(preferences);
    shell.log.clear();
    return app;
  }
};

TEST_F(ReminderWindowTest, TheThreadBuildsTheWindowHiddenThenShowsIt) {
  auto& app = allowed("light");
  ASSERT_TRUE(show_reminder_window(app).has_value());
  ASSERT_EQ(threads.count(kThread), 1u);
  // The opening flag stays set from the start of the thread until its body has run.
  EXPECT_TRUE(runtime().reminder_window_opening.load());
  threads.run_last(kThread);
  EXPECT_FALSE(runtime().reminder_window_opening.load());
  EXPECT_EQ(shell.log.entries(),
            (Entries{"build reminder index.html?reminder=1", "reminder.show"}));
  ASSERT_EQ(shell.built.size(), 1u);
  const auto& config = shell.built[0];
  EXPECT_EQ(config.title, "Vantoli — un rappel");
  EXPECT_EQ(config.width, 520);
  EXPECT_EQ(config.height, 520);
  EXPECT_EQ(config.min_width, 360);
  EXPECT_EQ(config.min_height, 360);
  // The window is built hidden and unfocused and shown only afterwards, with the light theme taken
  // from the preference.
  EXPECT_FALSE(config.visible);
  EXPECT_FALSE(config.focused);
  EXPECT_EQ(config.theme, shell::Theme::Light);
}

TEST_F(ReminderWindowTest, TwoDeliveriesInARowStartOneBuilder) {
  auto& app = allowed();
  ASSERT_TRUE(show_reminder_window(app).has_value());
  // The opening flag lets the second call succeed without starting another builder.
  ASSERT_TRUE(show_reminder_window(app).has_value());
  EXPECT_EQ(threads.count(kThread), 1u);
  threads.run_last(kThread);
  // Once built, a later delivery may start again only when the window is gone.
  shell.remove_window("reminder");
  ASSERT_TRUE(show_reminder_window(app).has_value());
  EXPECT_EQ(threads.count(kThread), 2u);
}

TEST_F(ReminderWindowTest, ABuilderThatCannotStartFailsAndALaterDeliveryTriesAgain) {
  auto& app = allowed();
  // A refused start returns the error and clears the opening flag, so the next call can start a
  // builder.
  threads.refuse = true;
  auto shown = show_reminder_window(app);
  ASSERT_FALSE(shown.has_value());
  EXPECT_EQ(shown.error(), "La fenêtre est indisponible. Le rappel reste dans Vantoli.");
  EXPECT_FALSE(runtime().reminder_window_opening.load());
  threads.refuse = false;
  ASSERT_TRUE(show_reminder_window(app).has_value());
  EXPECT_EQ(threads.count(kThread), 1u);
}

TEST_F(ReminderWindowTest, AChangeDuringTheBuildClosesTheBuiltWindowWithoutAnError) {
  auto& app = allowed();
  ASSERT_TRUE(show_reminder_window(app).has_value());
  // Closing from inside the build moves the generation on. The builder then closes the window it
  // just built instead of showing it, and emits no error.
  shell.on_build = [&app](const shell::WindowConfig&) { app.close_reminder_window(); };
  threads.run_last(kThread);
  EXPECT_EQ(shell.log.entries(),
            (Entries{"build reminder index.html?reminder=1", "reminder.close"}));
  EXPECT_EQ(shell.window("reminder"), nullptr);
}

TEST_F(ReminderWindowTest, AThreadStartedBeforeACloseOrAPermissionLossBuildsNothing) {
  auto& app = allowed();
  ASSERT_TRUE(show_reminder_window(app).has_value());
  app.close_reminder_window();
  threads.run_last(kThread);
  EXPECT_TRUE(shell.built.empty());
  EXPECT_FALSE(runtime().reminder_window_opening.load());

  ASSERT_TRUE(show_reminder_window(app).has_value());
  // Default preferences do not allow the window, so the pending builder builds nothing either.
  app.sync_preferences(Preferences{});
  threads.run_last(kThread);
  EXPECT_TRUE(shell.built.empty());
}

TEST_F(ReminderWindowTest, AFailedBuildIsReportedByEventAndALaterDeliveryTriesAgain) {
  auto& app = allowed();
  // A failed build emits the unavailable error and clears the opening flag, so the next delivery
  // starts a second builder.
  shell.fail_build = true;
  ASSERT_TRUE(show_reminder_window(app).has_value());
  threads.run_last(kThread);
  EXPECT_FALSE(runtime().reminder_window_opening.load());
  EXPECT_EQ(shell.log.entries(), (Entries{"build reminder index.html?reminder=1", kUnavailable}));
  ASSERT_TRUE(show_reminder_window(app).has_value());
  EXPECT_EQ(threads.count(kThread), 2u);
}

TEST_F(ReminderWindowTest, AWindowThatCannotBeShownAfterItsBuildSaysTheReminderStays) {
  auto& app = allowed();
  // Here the build succeeds but show fails, which emits a different text than a failed build does.
  shell.built_window_failing = {"show"};
  ASSERT_TRUE(show_reminder_window(app).has_value());
  threads.run_last(kThread);
  EXPECT_EQ(shell.log.entries(),
            (Entries{"build reminder index.html?reminder=1", "reminder.show",
                     "emit vantoli:platform-error \"Le rappel reste disponible dans Vantoli.\""}));
  // The same window, still hidden, cannot be shown by the next delivery either.
  auto shown = show_reminder_window(app);
  // A hidden reminder window now exists, so the next call acts on it instead of starting a
  // builder, and its failure is returned directly.
  ASSERT_FALSE(shown.has_value());
  EXPECT_EQ(shown.error(), "La fenêtre est indisponible. Le rappel reste dans Vantoli.");
}

TEST_F(ReminderWindowTest, AnExistingWindowIsShownOnlyWhenHidden) {
  auto& app = allowed();
  // A visible window needs only the visibility query.
  auto window = shell.add_window("reminder", true);
  ASSERT_TRUE(show_reminder_window(app).has_value());
  EXPECT_EQ(shell.log.entries(), (Entries{"reminder.is_visible"}));

  (void)window->hide();
  shell.log.clear();
  ASSERT_TRUE(show_reminder_window(app).has_value());
  EXPECT_EQ(shell.log.entries(), (Entries{"reminder.is_visible", "reminder.show"}));

  // A visibility question that fails counts as success with nothing to do.
  (void)window->hide();
  window->failing.insert("is_visible");
  shell.log.clear();
  ASSERT_TRUE(show_reminder_window(app).has_value());
  EXPECT_EQ(shell.log.entries(), (Entries{"reminder.is_visible"}));
  EXPECT_EQ(threads.count(kThread), 0u);
}

TEST_F(ReminderWindowTest, AnExistingWindowIsLeftAloneWhenNotAllowed) {
  auto& app = install();
  // Without preferences that allow the window, an existing window is not even asked whether it is
  // visible, and the call still succeeds.
  auto window = shell.add_window("reminder", false);
  ASSERT_TRUE(show_reminder_window(app).has_value());
  EXPECT_TRUE(shell.log.entries().empty());
}

TEST_F(ReminderWindowTest, CloseMovesTheGenerationOnAndClosesTheWindow) {
  auto& app = install();
  // The generation moves on even when no window exists. A refused close is ignored once the
  // generation has moved.
  app.close_reminder_window();
  EXPECT_EQ(runtime().reminder_window_generation.load(), 1u);
  EXPECT_TRUE(shell.log.entries().empty());
  shell.add_window("reminder")->failing.insert("close");
  app.close_reminder_window();
  EXPECT_EQ(runtime().reminder_window_generation.load(), 2u);
  EXPECT_EQ(shell.log.entries(), (Entries{"reminder.close"}));
}

} // namespace
} // namespace vantoli::testing
