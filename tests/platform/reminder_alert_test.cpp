/*
 * Tests the reminder alert path. draw_alert_badge paints a badge into a copy of an RGBA icon, and
 * offers_answer_buttons picks which notices get answer buttons. deliver_reminder ties them
 * together: it alerts the tray, emits the reminder event to every window and queues notification
 * commands, which the test reads back through queued(). Each delivery first queues a close of
 * earlier banners, then at most one banner request. In the window route, the optional reminder
 * window answers instead, through a builder thread that the fixture records rather than runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/native_answers.hpp"
#include "platform/notification_fixture.hpp"
#include "platform/notifications.hpp"
#include "platform/reminder_alert.hpp"
#include "platform/reminder_window.hpp"
#include "platform/tray.hpp"
#include "records/json_writer.hpp"

namespace vantoli::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Rgba = std::array<std::uint8_t, 4>;
constexpr Rgba kAmber{240, 206, 140, 255};
constexpr Rgba kRim{25, 29, 31, 255};
// kPlain differs from both badge colours, so any pixel the badge leaves untouched still reads as
// kPlain.
constexpr Rgba kPlain{10, 20, 30, 40};

// Builds a width x height icon filled with kPlain at four bytes per pixel, so its buffer holds
// exactly width * height * 4 bytes.
shell::Icon plain_icon(std::uint32_t width, std::uint32_t height) {
  shell::Icon icon;
  icon.width = width;
  icon.height = height;
  for (std::uint32_t i = 0; i < width * height; ++i) {
    icon.rgba.insert(icon.rgba.end(), kPlain.begin(), kPlain.end());
  }
  return icon;
}

Rgba pixel(const shell::Icon& icon, std::uint32_t column, std::uint32_t row) {
  // Byte offset of a pixel in row-major RGBA: for (24, 7) in a 32-wide icon, (7 * 32 + 24) * 4 =
  // 992. The row is widened first so the product is computed in size_t.
  std::size_t at = (static_cast<std::size_t>(row) * icon.width + column) * 4;
  return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

TEST(AlertBadge, FallsOnTheExpectedPixels) {
  struct Case {
    std::uint32_t width, height, column, row;
    Rgba colour;
  };
  // The radius follows the smaller side: 7.04 / 32 and 56.32 / 256 are both 0.22. At 64 x 32 the
  // radius stays 7.04 and the badge keeps its distance from the right edge. Every 32 x 32 column
  // therefore moves 32 to the right: 24 becomes 56, 17 becomes 49 and 16 becomes 48.
  for (const auto& c : std::vector<Case>{
           // 32 x 32: r = 7.04
           {32, 32, 24, 7, kAmber},
           {32, 32, 24, 12, kRim},
           {32, 32, 17, 7, kRim},
           {32, 32, 24, 15, kPlain},
           {32, 32, 16, 7, kPlain},
           {32, 32, 31, 7, kPlain},
           // 256 x 256: r = 56.32
           {256, 256, 199, 56, kAmber},
           {256, 256, 199, 0, kPlain},
           // 64 x 32: the smaller side sets r = 7.04, 7.54 from the top and right edges
           {64, 32, 56, 7, kAmber},
           {64, 32, 56, 12, kRim},
           {64, 32, 49, 7, kRim},
           {64, 32, 48, 7, kPlain},
           {64, 32, 24, 7, kPlain},
       }) {
    // Every size here has a matching buffer, so the draw must succeed before its pixels are
    // compared.
    auto badged = draw_alert_badge(plain_icon(c.width, c.height));
    ASSERT_TRUE(badged.has_value());
    EXPECT_EQ(pixel(*badged, c.column, c.row), c.colour)
        << c.width << "x" << c.height << " (" << c.column << ", " << c.row << ")";
  }
}

TEST(AlertBadge, DrawsOnACopyAndRefusesMismatchedPixels) {
  auto icon = plain_icon(32, 32);
  // alert_icon badges a copy: the source icon still reads kPlain at the spot where the copy reads
  // amber.
  auto badged = alert_icon(icon);
  EXPECT_EQ(pixel(icon, 24, 7), kPlain);
  EXPECT_EQ(pixel(badged, 24, 7), kAmber);

  // Dropping one byte leaves 4095 bytes for a 32 x 32 icon instead of 4096, so draw_alert_badge
  // refuses it. alert_icon then falls back to the generated alert tray icon, as it also does when
  // given no icon at all.
  icon.rgba.pop_back();
  EXPECT_FALSE(draw_alert_badge(icon).has_value());
  auto generated = generate_tray_icon(true);
  EXPECT_EQ(alert_icon(icon).rgba, generated.rgba);
  EXPECT_EQ(alert_icon(std::nullopt).rgba, generated.rgba);
}

TEST(AnswerButtons, FromTheSecondStageOnWithoutPrivacy) {
  struct Case {
    std::string kind;
    bool privacy;
    bool buttons;
  };
  // Only stages 2 to 4 offer buttons, and privacy mode removes them even there. The first stage,
  // resume and deadline never offer them.
  for (const auto& c : std::vector<Case>{
           {"stage_1", false, false},
           {"stage_2", false, true},
           {"stage_3", false, true},
           {"stage_4", false, true},
           {"stage_2", true, false},
           {"resume", false, false},
           {"deadline", false, false},
       }) {
    Notice notice;
    notice.kind = c.kind;
    Preferences preferences;
    preferences.privacy_mode = c.privacy;
    EXPECT_EQ(offers_answer_buttons(notice, preferences), c.buttons) << c.kind;
  }
}

class DeliveryTest : public NotificationFixture {
protected:
  // Notifications and onboarding are on for every delivery test, so each test or route case
  // changes only what it examines.
  DeliveryTest() {
    preferences.onboarding_done = true;
    preferences.notifications_enabled = true;
  }

  Notice notice(const std::string& kind, bool with_title = true) {
    Notice n;
    // The id also serves as the reminder id of a banner request, such as event-stage_2.
    n.id = "event-" + kind;
    n.task_id = "task-1";
    if (with_title) {
      n.task_title = "Rapport";
    }
    n.kind = kind;
    n.emitted_at = kNoon;
    n.message = "Le message";
    return n;
  }

  void build_tray() {
    shell::TraySpec spec;
    spec.id = "vantoli-tray";
    // ASSERT_TRUE can be used here only because the helper returns void.
    ASSERT_TRUE(shell.tray().build(std::move(spec)));
  }

  // The one reminder request queued after the close, if any.
  std::optional<BannerRequest> queued_request() {
    // Expects the close of earlier banners first and at most one request after it. EXPECT is used
    // instead of ASSERT because ASSERT cannot be used in a function that returns a value. Returns
    // nullopt when only the close was queued.
    auto commands = queued();
    EXPECT_FALSE(commands.empty());
    if (commands.empty()) {
      return std::nullopt;
    }
    EXPECT_TRUE(std::holds_alternative<CloseBanners>(commands[0]));
    if (commands.size() < 2) {
      return std::nullopt;
    }
    EXPECT_EQ(commands.size(), 2u);
    return std::get<BannerRequest>(commands[1]);
  }

  Preferences preferences;
};

TEST_F(DeliveryTest, AStageReminderAlertsTheTrayTellsTheWindowsAndQueuesItsNotification) {
  install();
  build_tray();
  // A 32 x 32 default icon lets the test check the badge pixel at (24, 7) on the tray icon, while
  // shell.icon itself must stay plain.
  shell.icon = plain_icon(32, 32);
  shell.log.clear();
  auto n = notice("stage_2");
  ASSERT_TRUE(deliver_reminder(*app, n, preferences));

  EXPECT_THAT(logged("tray."),
              ElementsAre("tray.icon 32x32", "tray.tooltip Vantoli — un rappel est disponible"));
  EXPECT_EQ(pixel(shell.tray().icon, 24, 7), kAmber);
  EXPECT_EQ(pixel(*shell.icon, 24, 7), kPlain);
  EXPECT_THAT(logged("emit"), ElementsAre("emit vantoli:reminder " + notice_json(n)));

  // stage_2 without privacy offers buttons, so the request carries the notice id as reminder_id
  // and the task title in its title.
  auto request = queued_request();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->title, "Vantoli — Rapport");
  EXPECT_EQ(request->body, kStageBody);
  EXPECT_EQ(request->reminder_id, "event-stage_2");
  EXPECT_TRUE(request->keep);
  EXPECT_FALSE(runtime->notification_failed.load());
}

// One delivery route. notification says whether a banner request follows the close, buttons
// whether that request carries a reminder id, and window whether the reminder window builder
// thread was started.
struct RouteCase {
  const char* why;
  std::string kind;
  std::function<void(Preferences&)> change;
  bool dev_build;
  bool notification;
  bool buttons;
  bool window;
};

// Makes gtest name each parameter by its why text in failure messages.
void PrintTo(const RouteCase& c, std::ostream* out) {
  *out << c.why;
}

class DeliveryRouteTest : public DeliveryTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(DeliveryRouteTest, FollowsPreferencesAndKind) {
  const RouteCase& c = GetParam();
  install(c.dev_build);
  Preferences p = preferences;
  c.change(p);
  auto n = notice(c.kind);
  ASSERT_TRUE(deliver_reminder(*app, n, p));

  // Whatever the route, every window hears of it and the previous notification goes.
  EXPECT_EQ(shell.log.count("emit vantoli:reminder " + notice_json(n)), 1u);
  auto commands = queued();
  ASSERT_FALSE(commands.empty());
  EXPECT_TRUE(std::holds_alternative<CloseBanners>(commands[0]));
  // Routes without a notification still queue the close of earlier banners, so the list then holds
  // one command instead of two.
  ASSERT_EQ(commands.size(), c.notification ? 2u : 1u);
  if (c.notification) {
    auto& request = std::get<BannerRequest>(commands[1]);
    EXPECT_EQ(request.reminder_id.has_value(), c.buttons);
    if (p.privacy_mode) {
      EXPECT_EQ(request.title, "Vantoli");
      EXPECT_EQ(request.body, kPrivacyBody);
    }
  }
  // The window route shows up as the last recorded thread being the reminder window builder; the
  // recorder never runs that thread here.
  bool window_thread =
      !threads.started.empty() && threads.started.back().name == "vantoli-reminder-window";
  EXPECT_EQ(window_thread, c.window);
}

const auto kSame = [](Preferences&) {};

// Calm mode, the calm theme, disabled notifications and a development build give neither a banner
// nor a window. The window replaces the banner only for stage_3 without privacy. Privacy strips
// the buttons from whatever banner remains.
INSTANTIATE_TEST_SUITE_P(
    Routes, DeliveryRouteTest,
    ::testing::Values(RouteCase{"calm mode", "stage_2", [](Preferences& p) { p.calm_mode = true; },
                                false, false, false, false},
                      RouteCase{"calm theme", "stage_2", [](Preferences& p) { p.theme = "calm"; },
                                false, false, false, false},
                      RouteCase{"optional window", "stage_3",
                                [](Preferences& p) { p.optional_window = true; }, false, false,
                                false, true},
                      RouteCase{"window but privacy", "stage_3",
                                [](Preferences& p) {
                                  p.optional_window = true;
                                  p.privacy_mode = true;
                                },
                                false, true, false, false},
                      RouteCase{"window off", "stage_3", kSame, false, true, true, false},
                      RouteCase{"notifications off", "stage_2",
                                [](Preferences& p) { p.notifications_enabled = false; }, false,
                                false, false, false},
                      RouteCase{"development build", "stage_2", kSame, true, false, false, false},
                      RouteCase{"first stage", "stage_1", kSame, false, true, false, false},
                      RouteCase{"fourth stage", "stage_4", kSame, false, true, true, false},
                      RouteCase{"privacy", "stage_2", [](Preferences& p) { p.privacy_mode = true; },
                                false, true, false, false},
                      RouteCase{"resume", "resume", kSame, false, true, false, false},
                      RouteCase{"deadline", "deadline", kSame, false, true, false, false},
                      RouteCase{"window on, not stage 3", "stage_2",
                                [](Preferences& p) { p.optional_window = true; }, false, true, true,
                                false}));

TEST_F(DeliveryTest, WithoutOnboardingOrRemindersOnlyThePreferencesAreApplied) {
  install();
  build_tray();
  shell.log.clear();
  for (auto change : std::vector<std::function<void(Preferences&)>>{
           [](Preferences& p) { p.onboarding_done = false; },
           [](Preferences& p) { p.reminders_enabled = false; },
       }) {
    Preferences p = preferences;
    change(p);
    // Both changes still count as a successful delivery, even though nothing reaches the tray, the
    // windows or the notification queue.
    EXPECT_TRUE(deliver_reminder(*app, notice("stage_2"), p));
  }
  EXPECT_THAT(logged("emit"), IsEmpty());
  EXPECT_THAT(logged("tray."), IsEmpty());
  EXPECT_THAT(queued(), IsEmpty());
  // The first sync applied the theme to the main window.
  EXPECT_TRUE(shell.log.contains("main.theme none"));
}

TEST_F(DeliveryTest, AReminderEventThatCannotBeSentStopsTheDelivery) {
  install();
  shell.fail_emit.insert("vantoli:reminder");
  // The emit happens before anything is queued, so its failure returns the error with not even the
  // close queued.
  EXPECT_EQ(deliver_reminder(*app, notice("stage_2"), preferences),
            fail("Le rappel reste disponible dans Vantoli."));
  // The previous notification stays.
  EXPECT_THAT(queued(), IsEmpty());
}

TEST_F(DeliveryTest, ATrayThatRefusesTheAlertLookDoesNotStopTheDelivery) {
  install();
  build_tray();
  shell.tray().fail_updates = true;
  // Tray update failures are ignored: the delivery succeeds and still queues both the close and
  // the request.
  EXPECT_TRUE(deliver_reminder(*app, notice("stage_2"), preferences));
  EXPECT_EQ(queued().size(), 2u);
}

TEST_F(DeliveryTest, WithoutAWorkerTheNotificationFails) {
  install(false, /*worker=*/false);
  // Without a worker the delivery fails, and the failure is recorded in notification_failed.
  // read_platform_status turns that flag into the failing-notification text.
  EXPECT_EQ(deliver_reminder(*app, notice("stage_2"), preferences),
            fail(std::string(kNotificationWorkerUnavailableText)));
  EXPECT_TRUE(runtime->notification_failed.load());
}

TEST_F(DeliveryTest, TheOptionalWindowAnswersForTheStage3Reminder) {
  install();
  threads.refuse = true;
  preferences.optional_window = true;
  // When the window builder cannot start, delivery fails with the window text. No banner is queued
  // in its place, only the close, and notification_failed stays false.
  EXPECT_EQ(deliver_reminder(*app, notice("stage_3"), preferences),
            fail(std::string(kReminderWindowUnavailableText)));
  auto commands = queued();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<CloseBanners>(commands[0]));
  EXPECT_FALSE(runtime->notification_failed.load());
}

TEST_F(DeliveryTest, ThroughTheDesktopInterface) {
  install();
  Desktop& desktop = *app;
  // resume offers no answer buttons, so its request carries no reminder id.
  ASSERT_TRUE(desktop.deliver_reminder(notice("resume"), preferences));
  auto request = queued_request();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->body, kResumeBody);
  EXPECT_FALSE(request->reminder_id.has_value());
}

} // namespace
} // namespace vantoli::testing
