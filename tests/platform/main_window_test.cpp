/*
 * Checks how installing the platform layer on a fake desktop shell sets up the shared runtime, and
 * how the main window then reacts to launch arguments, show requests, second launches, close
 * requests and exit. Each test builds the desktop through the fixture and installs it. It then
 * reads the shell's ordered log of window, tray and emit entries, which shows both which requests
 * were made and in what order. The tray and shortcut fakes can be told to fail: a missing tray
 * changes how the window behaves, while a missing shortcut is only recorded.
 */
#include "platform/main_window.hpp"

#include <gtest/gtest.h>

#include "platform/desktop_fixture.hpp"
#include "platform/reminder_window.hpp"

namespace vantoli::testing {
namespace {

using Kind = shell::WindowEvent::Kind;
using Entries = std::vector<std::string>;

class MainWindowTest : public PlatformFixture {};

TEST_F(MainWindowTest, InstallRegistersTheRuntimeWithItsStartValues) {
  auto& app = make_desktop();
  ASSERT_TRUE(install_platform(app, dir.path()).has_value());
  auto managed = shell.state<PlatformRuntime>();
  ASSERT_NE(managed, nullptr);
  // The runtime the shell manages must be the very object the desktop holds, compared by address.
  EXPECT_EQ(managed.get(), &app.runtime());
  EXPECT_EQ(managed->data_dir_text, dir.path().string());
  // The generation starts at 0; opening the main window over a reminder window raises it to 1.
  EXPECT_EQ(managed->reminder_window_generation.load(), 0u);
  EXPECT_TRUE(managed->applied_theme.empty());
  // With working fakes the tray and shortcut are both available, and the notification and
  // reminder-window flags all start cleared.
  EXPECT_TRUE(managed->tray_available.load());
  EXPECT_TRUE(managed->shortcut_available.load());
  EXPECT_FALSE(managed->notification_failed.load());
  EXPECT_FALSE(managed->reminder_window_opening.load());
  EXPECT_FALSE(managed->reminder_window_allowed.load());
  // Install also attaches a window-event handler to the main window and registers exactly one
  // notification listener.
  EXPECT_TRUE(main->has_handler());
  EXPECT_EQ(shell.notifications().listeners.size(), 1u);
  // A second registration is refused.
  EXPECT_FALSE(install_platform(app, dir.path()).has_value());
}

TEST_F(MainWindowTest, AShortcutTakenByAnotherProgramIsSilent) {
  // A refused shortcut does not fail the install; it only clears shortcut_available, and the tray
  // stays usable.
  shell.shortcut().fail = true;
  auto& app = make_desktop();
  ASSERT_TRUE(install_platform(app, dir.path()).has_value());
  EXPECT_FALSE(app.runtime().shortcut_available.load());
  EXPECT_TRUE(app.runtime().tray_available.load());
}

TEST_F(MainWindowTest, ALaunchAtLoginHidesTheMainWindowOnlyWhenTheTrayExists) {
  struct Case {
    std::vector<std::string> arguments;
    bool tray;
    bool hidden;
  };
  // Hiding needs an element exactly equal to --autostart and a tray that was built. A value after
  // it, a different case, a trailing space or a failed tray build all leave the window visible.
  const Case cases[] = {
      {{"vantoli", "--autostart"}, true, true},    {{"--autostart"}, true, true},
      {{"vantoli", "--autostart"}, false, false},  {{"vantoli"}, true, false},
      {{"vantoli", "--autostart=1"}, true, false}, {{"vantoli", "--Autostart"}, true, false},
      {{"vantoli", "--autostart "}, true, false},
  };
  for (const auto& c : cases) {
    // Each case gets its own shell and window, so one case's hide cannot show up in the next
    // case's log.
    FakeShell other;
    auto window = other.add_window("main");
    other.tray().fail_build = !c.tray;
    PlatformDesktop app(other, state, PlatformEnvironment{c.arguments, {}, threads.starter()});
    ASSERT_TRUE(install_platform(app, dir.path()).has_value());
    EXPECT_EQ(other.log.contains("main.hide"), c.hidden) << c.arguments.back();
    EXPECT_EQ(window->visible(), !c.hidden);
  }
}

TEST_F(MainWindowTest, AFailedHideAtALaunchAtLoginFailsTheInstall) {
  // At a launch at login the hide happens during install, so its failure is reported as an install
  // failure.
  main->failing.insert("hide");
  auto& app = make_desktop({"vantoli", "--autostart"});
  EXPECT_FALSE(install_platform(app, dir.path()).has_value());
}

TEST_F(MainWindowTest, WithoutTheDesktopFacilitiesTheInstallFails) {
  shell.with_desktop = false;
  auto& app = make_desktop();
  EXPECT_FALSE(install_platform(app, dir.path()).has_value());
}

TEST_F(MainWindowTest, ShowMainRefreshesTheTrayThenShowsRestoresAndFocuses) {
  auto& app = install();
  // show_main first refreshes the tray icon and tooltip, then shows, unminimizes and focuses; with
  // true it also emits quick-add last.
  show_main(app, false);
  EXPECT_EQ(shell.log.entries(), (Entries{"tray.icon 32x32", "tray.tooltip Vantoli", "main.show",
                                          "main.unminimize", "main.focus"}));
  shell.log.clear();
  // One refused request does not stop the next.
  main->failing = {"show", "unminimize"};
  show_main(app, true);
  EXPECT_EQ(shell.log.entries(),
            (Entries{"tray.icon 32x32", "tray.tooltip Vantoli", "main.show", "main.unminimize",
                     "main.focus", "emit vantoli:quick-add null"}));
}

TEST_F(MainWindowTest, ShowMainWithoutTheMainWindowEmitsNothing) {
  auto& app = install();
  // With no main window only the tray refresh runs, and the quick-add emit is skipped as well.
  shell.remove_window("main");
  show_main(app, true);
  EXPECT_EQ(shell.log.entries(), (Entries{"tray.icon 32x32", "tray.tooltip Vantoli"}));
}

TEST_F(MainWindowTest, ASecondLaunchOnlyBringsTheMainWindowForward) {
  auto& app = install();
  // The autostart argument of a second launch is ignored: the window is focused, never hidden, and
  // no quick-add is emitted.
  on_second_instance(app, {"vantoli", "--autostart"}, "/tmp");
  EXPECT_TRUE(shell.log.contains("main.focus"));
  EXPECT_FALSE(shell.log.contains("main.hide"));
  EXPECT_FALSE(shell.log.contains("emit vantoli:quick-add null"));
}

TEST_F(MainWindowTest, ClosingTheMainWindowHidesItWhileTheTrayExists) {
  install();
  // Two rounds show the handler keeps working after the window is shown again. Each close hides
  // the window but keeps it registered, and the app never exits.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(main->send(Kind::CloseRequested));
    EXPECT_FALSE(main->visible());
    EXPECT_NE(shell.window("main"), nullptr);
    ASSERT_TRUE(main->show().has_value());
  }
  EXPECT_EQ(shell.log.count("main.hide"), 2u);
  EXPECT_FALSE(shell.log.contains("emit vantoli:tray-unavailable null"));
  EXPECT_FALSE(shell.exit_code.has_value());
}

TEST_F(MainWindowTest, ClosingTheMainWindowWithoutATrayBringsItForwardAndSaysSo) {
  // With no tray the handler does not hide: no main.hide entry is logged even though hide would
  // fail. It brings the window forward and emits tray-unavailable instead.
  shell.tray().fail_build = true;
  install();
  main->failing.insert("hide");
  EXPECT_TRUE(main->send(Kind::CloseRequested));
  EXPECT_EQ(shell.log.entries(), (Entries{"main.show", "main.unminimize", "main.focus",
                                          "emit vantoli:tray-unavailable null"}));
  // Other window events are left alone.
  shell.log.clear();
  // A false result means the handler did not take the event, and nothing is logged.
  EXPECT_FALSE(main->send(Kind::Destroyed));
  EXPECT_TRUE(shell.log.entries().empty());
}

TEST_F(MainWindowTest, OpenMainClosesTheReminderWindowAndShowsTheMainOne) {
  auto& app = install();
  // open_main closes the reminder window and raises the generation before the show sequence runs.
  shell.add_window("reminder");
  ASSERT_TRUE(app.open_main().has_value());
  EXPECT_EQ(runtime().reminder_window_generation.load(), 1u);
  EXPECT_EQ(shell.log.entries(),
            (Entries{"reminder.close", "tray.icon 32x32", "tray.tooltip Vantoli", "main.show",
                     "main.unminimize", "main.focus"}));

  // Without a reminder window it still shows the main window.
  shell.log.clear();
  ASSERT_TRUE(app.open_main().has_value());
  EXPECT_TRUE(shell.log.contains("main.focus"));
}

TEST_F(MainWindowTest, OpenMainAsksALingeringReminderWindowOnceMore) {
  auto& app = install();
  auto reminder = shell.add_window("reminder");
  // With close_removes false the window survives its close, so open_main finds it again and asks a
  // second time. Once close is refused, open_main fails with the text meant for the user.
  reminder->close_removes = false;
  ASSERT_TRUE(app.open_main().has_value());
  EXPECT_EQ(shell.log.count("reminder.close"), 2u);

  reminder->failing.insert("close");
  auto answer = app.open_main();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "La fenêtre de rappel peut être fermée avec son bouton Fermer.");
}

TEST_F(MainWindowTest, ExitAppAsksTheShellToEndWithTheCode) {
  auto& app = install();
  // exit_app only hands the code to the shell; nothing else is logged.
  app.exit_app(0);
  EXPECT_EQ(shell.exit_code, 0);
  EXPECT_EQ(shell.log.entries(), (Entries{"exit 0"}));
}

// Each element, the program name included, is compared byte for byte. So a lone --autostart
// counts, but "--autostart" followed by a NUL byte (12 bytes, not 11) does not, and neither do
// other extra or changed bytes.
TEST(AutostartArgument, MatchesExactlyAnyElementOfTheArgumentList) {
  struct Case {
    std::vector<std::string> arguments;
    bool autostart;
  };
  const Case cases[] = {
      {{"vantoli", "--autostart"}, true},
      {{"--autostart"}, true},
      {{"vantoli", "x", "--autostart", "y"}, true},
      {{"vantoli"}, false},
      {{}, false},
      {{"vantoli", "--autostart-now"}, false},
      {{"vantoli", "--AUTOSTART"}, false},
      {{"vantoli", "--autostart "}, false},
      {{"vantoli", " --autostart"}, false},
      {{"vantoli", std::string("--autostart\0", 12)}, false},
      {{"vantoli", "--autostart\xff"}, false},
      {{"vantoli", "\xc3\x28"}, false},
  };
  for (const auto& c : cases) {
    // An empty list streams an empty label instead of calling back() on it.
    EXPECT_EQ(has_autostart_arg(c.arguments), c.autostart)
        << (c.arguments.empty() ? "" : c.arguments.back());
  }
}

} // namespace
} // namespace vantoli::testing
