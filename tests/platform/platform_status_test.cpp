/*
 * Checks the platform status report and the reply to a notification request. read_platform_status
 * gathers the autostart entry, tray and shortcut availability, the notification text and the data
 * directory from the runtime and shell fakes that NotificationFixture sets up. The free functions
 * and the Desktop methods must give the same results.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/notification_fixture.hpp"
#include "platform/notifications.hpp"
#include "platform/platform_status.hpp"

namespace vantoli::testing {
namespace {

// Pins the byte length of each fixed text, so any change to a text's wording must be matched here.
TEST(PlatformStatusTexts, AreTheExactBytes) {
  EXPECT_EQ(kDoNotDisturbText.size(), 76u);
  EXPECT_EQ(kFullscreenText.size(), 85u);
  EXPECT_EQ(kNotificationsFailingText.size(), 89u);
  EXPECT_EQ(kNotificationsExplainedText.size(), 665u);
  EXPECT_EQ(kNotificationRequestText.size(), 103u);
}

class PlatformStatusTest : public NotificationFixture {};

TEST_F(PlatformStatusTest, ReportsTheRuntimeAndTheEntry) {
  install();
  runtime->tray_available = true;
  shell.autostart().enabled = true;
  // Shortcut availability keeps its default, so it reads false. The notification text is the
  // explanatory one while no notification has failed.
  PlatformStatus status = read_platform_status(*app);
  EXPECT_TRUE(status.autostart_enabled);
  EXPECT_TRUE(status.tray_available);
  EXPECT_FALSE(status.shortcut_available);
  EXPECT_EQ(status.notifications, kNotificationsExplainedText);
  EXPECT_EQ(status.do_not_disturb, kDoNotDisturbText);
  EXPECT_EQ(status.fullscreen, kFullscreenText);
  EXPECT_EQ(status.data_dir, "/home/léa/données");

  // The runtime flags are flipped between reads, so this shows that the status is read fresh on
  // each call, here through the Desktop interface.
  runtime->shortcut_available = true;
  runtime->notification_failed = true;
  Desktop& desktop = *app;
  status = desktop.read_platform_status();
  EXPECT_TRUE(status.shortcut_available);
  EXPECT_EQ(status.notifications, kNotificationsFailingText);
}

TEST_F(PlatformStatusTest, AnUnreadableEntryCountsAsOff) {
  install();
  // An entry that cannot be read, or a shell without a desktop, reports autostart as off even
  // though the entry says enabled.
  shell.autostart().enabled = true;
  shell.autostart().fail_read = true;
  EXPECT_FALSE(read_platform_status(*app).autostart_enabled);
  shell.with_desktop = false;
  EXPECT_FALSE(read_platform_status(*app).autostart_enabled);
}

TEST_F(PlatformStatusTest, ADevelopmentBuildSaysSoAndRefusesTheRequest) {
  install(/*dev_build=*/true);
  // The development-build text replaces even the failing-notification text, and the request reply
  // becomes a failure carrying that text.
  runtime->notification_failed = true;
  EXPECT_EQ(read_platform_status(*app).notifications, kDevBuildText);
  EXPECT_EQ(notification_request_reply(*app), fail(std::string(kDevBuildText)));
}

TEST_F(PlatformStatusTest, TheRequestIsAnsweredWithWhereToLook) {
  install();
  Desktop& desktop = *app;
  EXPECT_EQ(desktop.notification_request_reply(), std::string(kNotificationRequestText));
}

TEST_F(PlatformStatusTest, StatusTextFollowsTheLastNotification) {
  install();
  // The flag argument alone picks the text: false gives the explanatory text and true the failing
  // one.
  EXPECT_EQ(notification_status_text(*runtime, false), kNotificationsExplainedText);
  EXPECT_EQ(notification_status_text(*runtime, true), kNotificationsFailingText);
}

} // namespace
} // namespace vantoli::testing
