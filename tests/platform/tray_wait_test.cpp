// The tray and the shortcut decided after the start: a tray host that comes after a launch at
// login, a portal that binds the shortcut later.

#include <gtest/gtest.h>

#include "platform/desktop_fixture.hpp"
#include "platform/main_window.hpp"
#include "platform/reminder_alert.hpp"
#include "platform/tray.hpp"

namespace vantoli::testing {
namespace {

// Drives the platform install through a FakeShell whose tray build and shortcut bind can be held
// back, then finishes them by hand to check what the app does while waiting and after. Each test
// loops over its cases with a fresh FakeShell and PlatformDesktop that share the fixture's state,
// dir and threads. install_platform must succeed before the held-back step is finished, because
// finish_build and finish hand their result to what the install left waiting.
class TrayWaitTest : public PlatformFixture {};

TEST_F(TrayWaitTest, OnlyALaunchAtLoginWaitsForATrayHost) {
  struct Case {
    std::vector<std::string> arguments;
    long wait_ms;
  };
  // With --autostart the tray build is asked to wait 15000 ms for a host, while a plain launch
  // passes 0 and does not wait.
  const Case cases[] = {{{"vantoli", "--autostart"}, 15000}, {{"vantoli"}, 0}};
  for (const auto& c : cases) {
    FakeShell other;
    other.add_window("main");
    PlatformDesktop app(other, state, PlatformEnvironment{c.arguments, {}, threads.starter()});
    ASSERT_TRUE(install_platform(app, dir.path()).has_value());
    // The shell log records the wait the install asked for, and the last argument names the
    // failing case.
    EXPECT_TRUE(other.log.contains("tray.build_when_host " + std::to_string(c.wait_ms)))
        << c.arguments.back();
  }
}

TEST_F(TrayWaitTest, ALaunchAtLoginKeepsTheWindowHiddenUntilTheTrayIsDecided) {
  struct Case {
    bool host_came;
    bool tray;
    bool visible;
  };
  for (const Case c : {Case{true, true, false}, Case{false, false, true}}) {
    FakeShell other;
    auto window = other.add_window("main");
    // Holding the build keeps the install waiting until finish_build is called.
    other.tray().defer_build = true;
    PlatformDesktop app(other, state,
                        PlatformEnvironment{{"vantoli", "--autostart"}, {}, threads.starter()});
    ASSERT_TRUE(install_platform(app, dir.path()).has_value());
    // Waiting: no tray yet, the window hidden, the event loop free.
    EXPECT_FALSE(app.runtime().tray_available.load());
    EXPECT_FALSE(window->visible());

    // true is a host that came in time, so the tray is built and the window stays hidden; false
    // leaves no tray, so the window is shown instead.
    other.tray().finish_build(c.host_came);
    EXPECT_EQ(app.runtime().tray_available.load(), c.tray);
    EXPECT_EQ(window->visible(), c.visible);
    // Decided once: a close request now follows that decision.
    EXPECT_TRUE(window->send(shell::WindowEvent::Kind::CloseRequested));
    // Only the case without a tray sends the tray-unavailable event on close.
    EXPECT_EQ(other.log.contains("emit vantoli:tray-unavailable null"), !c.tray);
  }
}

TEST_F(TrayWaitTest, AReminderDeliveredWhileTheTrayWaitsShowsOnItOnceBuilt) {
  // Whether the reminder was seen (the window shown) before the host came.
  for (bool seen_first : {false, true}) {
    FakeShell other;
    other.add_window("main");
    other.tray().defer_build = true;
    PlatformDesktop app(other, state,
                        PlatformEnvironment{{"vantoli", "--autostart"}, {}, threads.starter()});
    ASSERT_TRUE(install_platform(app, dir.path()).has_value());
    Preferences preferences;
    preferences.onboarding_done = true;
    Notice notice;
    notice.id = "event-1";
    notice.task_id = "task-1";
    notice.kind = "stage_1";
    notice.message = "Le message";
    ASSERT_TRUE(deliver_reminder(app, notice, preferences).has_value());
    if (seen_first) {
      // show_main marks the reminder as seen before the tray exists, so the tray is then built
      // idle rather than in alert.
      show_main(app, false);
    }
    other.tray().finish_build(true);
    ASSERT_TRUE(app.runtime().tray_available.load());
    EXPECT_EQ(other.tray().tooltip,
              seen_first ? std::string(kTrayTooltip) : std::string(kTrayAlertTooltip));
    const auto expected = seen_first ? idle_tray_icon(app) : alert_icon(other.icon);
    EXPECT_EQ(other.tray().icon.rgba, expected.rgba) << seen_first;
  }
}

TEST_F(TrayWaitTest, TheShortcutIsAvailableOnlyOnceBound) {
  for (bool bound : {true, false}) {
    FakeShell other;
    other.add_window("main");
    // The shortcut bind stays pending until finish is called with its result.
    other.shortcut().defer = true;
    PlatformDesktop app(other, state, PlatformEnvironment{{"vantoli"}, {}, threads.starter()});
    ASSERT_TRUE(install_platform(app, dir.path()).has_value());
    EXPECT_FALSE(app.runtime().shortcut_available.load());
    other.shortcut().finish(bound);
    EXPECT_EQ(app.runtime().shortcut_available.load(), bound);
  }
}

} // namespace
} // namespace vantoli::testing
