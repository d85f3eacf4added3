/*
 * Tests the notification layer: fixed texts, the icon path text, dev-build detection from the
 * executable's folder, and how banner title and body are chosen. It also covers the banner channel
 * between callers and the worker, the worker's handling of queued commands, and the startup nudge.
 * send_reminder_banner, close_banner and clear_reminder_banner only queue commands. The worker,
 * whether started by start_banner_service or run by run_worker on the test thread, closes all
 * notifications before each show and raises the toast generation once per command. It also records
 * in notification_failed whether the last show failed. A development build refuses banners before
 * anything is queued.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/native_answers.hpp"
#include "platform/notification_fixture.hpp"
#include "platform/notifications.hpp"

namespace vantoli::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(NotificationTexts, AreTheExactBytes) {
  struct Case {
    std::string_view text;
    std::size_t bytes;
  };
  for (auto [text, bytes] : std::vector<Case>{
           {kDevBuildText, 204},
           {kNotificationWorkerUnavailableText, 72},
           {kAnswerSecondLine, 56},
           {kIdleTitle, 7},
           {kIdleBody, 13},
           {kPrivacyBody, 58},
           {kResumeBody, 32},
           {kDeadlineBody, 64},
           {kStageBody, 33},
       }) {
    // Sizes are byte counts, not characters, so any edit to a text, even of one accented letter or
    // dash, must update its count here.
    EXPECT_EQ(text.size(), bytes) << text;
  }
}

TEST(NotificationIconText, DropsTheVerbatimPrefixExceptBeforeANetworkPath) {
  // A leading verbatim prefix before a drive path is dropped, so the drive path comes back plain.
  // The network form keeps its prefix, and a bare prefix leaves an empty string.
  EXPECT_EQ(notification_icon_text(R"(\\?\C:\Vantoli\notification-icon.png)"),
            R"(C:\Vantoli\notification-icon.png)");
  EXPECT_EQ(notification_icon_text(R"(\\?\UNC\server\share\notification-icon.png)"),
            R"(\\?\UNC\server\share\notification-icon.png)");
  EXPECT_EQ(notification_icon_text("/usr/share/vantoli/notification-icon.png"),
            "/usr/share/vantoli/notification-icon.png");
  EXPECT_EQ(notification_icon_text(R"(\\?\)"), "");
}

TEST(DevBuild, FollowsTheFolderOfTheExecutable) {
  struct Case {
    std::optional<std::filesystem::path> executable;
    bool dev;
  };
  // A dev build has the executable directly inside debug or release, under a folder named target
  // in any case, and a doubled separator still matches. No executable, or one without a parent
  // folder, also counts as dev. A deeper sub-folder, a similar folder name, or a relative path
  // starting at target does not.
  for (const auto& [executable, dev] : std::vector<Case>{
           {std::nullopt, true},
           {"vantoli", true}, // no parent folder
           {"/home/léa/vantoli/target/debug/vantoli", true},
           {"/home/léa/vantoli/target/release/vantoli", true},
           {"/home/léa/vantoli/Target/RELEASE/vantoli", true},
           {"/home/léa/vantoli/target/release//vantoli", true},
           {"/target/debug/vantoli", true},
           {"/srv/target/debug/sub/vantoli", false},
           {"/srv/mytarget/debug/vantoli", false},
           {"/srv/target/debugger/vantoli", false},
           {"target/debug/vantoli", false}, // relative: nothing before "target"
           {"/usr/bin/vantoli", false},
           {"/home/léa/vantoli/build/debug/vantoli", false},
       }) {
    EXPECT_EQ(is_dev_build(executable), dev) << (executable ? executable->string() : "none");
  }
}

TEST(DevBuild, ReadsTheRunningProgram) {
  // This reads the real test binary's path, which must come back absolute.
  auto executable = running_executable();
  ASSERT_TRUE(executable.has_value());
  EXPECT_TRUE(executable->is_absolute());
}

TEST(BannerContents, FollowPrivacyTitleAndKind) {
  struct Case {
    std::optional<std::string> title;
    std::string kind;
    bool privacy;
    std::string want_title;
    std::string want_body;
  };
  const std::string message = "Le message du rappel";
  // With privacy on, the title is the plain brand and the body is fixed. Otherwise the title is
  // kept with its spaces: "  Rapport " gives "Vantoli —   Rapport ". The kind picks the body:
  // resume, deadline or coalesced, and the stage kinds. An empty, missing or whitespace-only
  // title, a no-break space included, falls back to the brand and the notice's own message.
  for (const auto& c : std::vector<Case>{
           {"Rapport", "stage_2", true, "Vantoli", std::string(kPrivacyBody)},
           {std::nullopt, "stage_2", true, "Vantoli", std::string(kPrivacyBody)},
           {"Rapport", "resume", false, "Vantoli — Rapport", std::string(kResumeBody)},
           {"Rapport", "deadline", false, "Vantoli — Rapport", std::string(kDeadlineBody)},
           {"Rapport", "coalesced", false, "Vantoli — Rapport", std::string(kDeadlineBody)},
           {"Rapport", "stage_1", false, "Vantoli — Rapport", std::string(kStageBody)},
           {"Rapport", "stage_4", false, "Vantoli — Rapport", std::string(kStageBody)},
           {"  Rapport ", "stage_3", false, "Vantoli —   Rapport ", std::string(kStageBody)},
           {" \t\u00a0", "stage_2", false, "Vantoli", message},
           {"", "resume", false, "Vantoli", message},
           {std::nullopt, "deadline", false, "Vantoli", message},
       }) {
    Notice notice;
    notice.task_title = c.title;
    notice.kind = c.kind;
    notice.message = message;
    Preferences preferences;
    preferences.privacy_mode = c.privacy;
    auto content = reminder_banner_content(notice, preferences);
    EXPECT_EQ(content.title, c.want_title) << c.kind << " " << c.title.value_or("(none)");
    EXPECT_EQ(content.body, c.want_body) << c.kind << " " << c.title.value_or("(none)");
  }
  // The idle content is fixed and is what the startup nudge shows.
  auto idle = idle_banner_content();
  EXPECT_EQ(idle.title, "Vantoli");
  EXPECT_EQ(idle.body, "Rien en cours");
}

TEST(BannerChannel, KeepsOrderAndClosesWithItsEnds) {
  // open gives a sender handle and a receiver; commands come out in the order they were sent.
  auto [sender, receiver] = BannerChannel::open();
  EXPECT_TRUE(sender->send(CloseBanners{}));
  EXPECT_TRUE(sender->send(BannerRequest{"a", "b", std::nullopt, false}));
  EXPECT_TRUE(std::holds_alternative<CloseBanners>(*receiver.receive()));
  EXPECT_EQ(std::get<BannerRequest>(*receiver.receive()).title, "a");
  // try_receive answers empty at once instead of waiting.
  EXPECT_FALSE(receiver.try_receive().has_value());

  // A waiting receiver wakes when the last sender goes.
  std::thread drop([s = std::move(sender)]() mutable { s.reset(); });
  EXPECT_FALSE(receiver.receive().has_value());
  drop.join();

  auto [sender2, receiver2] = BannerChannel::open();
  { auto gone = std::move(receiver2); }
  // With the receiver gone, send reports false instead of queuing.
  EXPECT_FALSE(sender2->send(CloseBanners{}));
}

class BannerServiceTest : public NotificationFixture {};

TEST_F(BannerServiceTest, StartsTheWorkerAndFindsTheIcon) {
  // The icon is looked up as notification-icon.png in the shell's resource folder; an executable
  // in /usr/bin counts as a release build.
  shell.resources = dir.path();
  std::ofstream(dir.file("notification-icon.png")) << "png";
  auto service = start_banner_service(*app, std::filesystem::path("/usr/bin/vantoli"));
  EXPECT_EQ(service.toast_icon_path, dir.file("notification-icon.png").string());
  EXPECT_FALSE(service.dev_build);
  ASSERT_TRUE(service.banner_sender);
  // The worker thread is handed to the recorder rather than run, so the test can send first and
  // then run its body itself.
  ASSERT_EQ(threads.started.size(), 1u);
  EXPECT_EQ(threads.started[0].name, "vantoli-banners");

  // The kept body is the worker: it takes what is sent and ends when the channel closes.
  ASSERT_TRUE(service.banner_sender->send(CloseBanners{}));
  // The sender is dropped first, so the body returns after draining the queue instead of waiting
  // for more.
  service.banner_sender.reset();
  threads.started[0].body();
  EXPECT_THAT(shell.log.entries(), ElementsAre("notify.close_all"));
}

TEST_F(BannerServiceTest, WithoutIconFileOrResourceFolderHasNoIcon) {
  shell.resources = dir.path();
  // No icon file and no resource folder both give no icon, and an unknown executable counts as a
  // dev build.
  EXPECT_FALSE(start_banner_service(*app, std::nullopt).toast_icon_path.has_value());
  shell.resources.reset();
  auto service = start_banner_service(*app, std::nullopt);
  EXPECT_FALSE(service.toast_icon_path.has_value());
  EXPECT_TRUE(service.dev_build);
}

TEST_F(BannerServiceTest, AWorkerThatCannotStartLeavesNoSender) {
  // A thread that cannot start leaves the service without a sender. Sending then fails with the
  // worker-unavailable text, while close_banner stays silent.
  threads.refuse = true;
  auto service = start_banner_service(*app, std::filesystem::path("/usr/bin/vantoli"));
  EXPECT_FALSE(service.banner_sender);
  runtime = std::make_shared<PlatformRuntime>(std::move(service), "/data");
  ASSERT_TRUE(app->register_runtime(runtime).has_value());

  EXPECT_EQ(send_reminder_banner(*runtime, *app, {"t", "b"}, std::nullopt, false),
            fail(std::string(kNotificationWorkerUnavailableText)));
  close_banner(*runtime); // nothing to send to, nothing fails
}

class BannerQueueTest : public NotificationFixture {};

TEST_F(BannerQueueTest, QueuesWithoutShowingAndRefusesInADevelopmentBuild) {
  install();
  ASSERT_TRUE(send_reminder_banner(*runtime, *app, {"Vantoli — Rapport", "Tu es ?"},
                                   std::string("event-1"), true));
  // Both calls only queue: the shell sees nothing, and the request keeps its reminder id and keep
  // flag unchanged.
  app->clear_reminder_banner();
  EXPECT_THAT(shell.log.entries(), IsEmpty());
  auto commands = queued();
  ASSERT_EQ(commands.size(), 2u);
  auto& request = std::get<BannerRequest>(commands[0]);
  EXPECT_EQ(request.title, "Vantoli — Rapport");
  EXPECT_EQ(request.reminder_id, "event-1");
  EXPECT_TRUE(request.keep);
  EXPECT_TRUE(std::holds_alternative<CloseBanners>(commands[1]));
}

TEST_F(BannerQueueTest, DevelopmentBuildQueuesNothing) {
  install(/*dev_build=*/true);
  // The dev check runs before anything is queued, for reminder banners and simple toasts alike.
  EXPECT_EQ(send_reminder_banner(*runtime, *app, {"t", "b"}, std::nullopt, false),
            fail(std::string(kDevBuildText)));
  EXPECT_EQ(show_simple_toast(*runtime, *app, idle_banner_content()),
            fail(std::string(kDevBuildText)));
  EXPECT_THAT(queued(), IsEmpty());
  EXPECT_THAT(shell.log.entries(), IsEmpty());
}

class BannerWorkerTest : public NotificationFixture {};

TEST_F(BannerWorkerTest, ClearsThenShowsEachNotificationInTurn) {
  // The icon path given at install is attached to every notification the worker shows.
  install(false, true, "/opt/vantoli/notification-icon.png");
  ASSERT_TRUE(send_reminder_banner(*runtime, *app, {"Vantoli — Rapport", std::string(kStageBody)},
                                   std::string("event-2"), true));
  close_banner(*runtime);
  ASSERT_TRUE(send_reminder_banner(*runtime, *app, {"Vantoli", "Un rappel"}, std::nullopt, true));
  // before is read after queuing but before the worker runs, so the +3 counts exactly the three
  // commands.
  auto before = toast_generation().load();
  run_worker();

  // Each request is shown after a close_all, and the explicit close adds one more, giving
  // close_all, show, close_all, close_all, show.
  EXPECT_THAT(shell.log.entries(),
              ElementsAre("notify.close_all",
                          "notify Vantoli — Rapport | Tu es toujours sur cette tâche ?\n« "
                          "Toujours dessus » : prochain rappel dans 20 minutes.",
                          "notify.close_all", "notify.close_all", "notify Vantoli | Un rappel"));
  EXPECT_EQ(toast_generation().load(), before + 3);

  auto& shown = shell.notifications().shown;
  ASSERT_EQ(shown.size(), 2u);
  const auto& answer = shown[0];
  EXPECT_EQ(answer.icon_path, "/opt/vantoli/notification-icon.png");
  EXPECT_TRUE(answer.keep);
  // A request with a reminder id gets three buttons in this order, whose actions are the strings
  // handle_native_answer reads, plus activation and close callbacks.
  ASSERT_EQ(answer.buttons.size(), 3u);
  EXPECT_EQ(answer.buttons[0].action, "still_on");
  EXPECT_EQ(answer.buttons[0].label, "Toujours dessus");
  EXPECT_EQ(answer.buttons[1].action, "pause");
  EXPECT_EQ(answer.buttons[1].label, "Pause");
  EXPECT_EQ(answer.buttons[2].action, "complete");
  EXPECT_EQ(answer.buttons[2].label, "Terminée");
  EXPECT_TRUE(answer.on_activated);
  EXPECT_TRUE(answer.on_closed);

  // A plain one: no buttons, no close handler, and "keep" is only for the answer kind.
  const auto& plain = shown[1];
  EXPECT_THAT(plain.buttons, IsEmpty());
  EXPECT_FALSE(plain.keep);
  EXPECT_FALSE(plain.on_closed);
  EXPECT_EQ(plain.icon_path, "/opt/vantoli/notification-icon.png");
  EXPECT_FALSE(runtime->notification_failed.load());
}

TEST_F(BannerWorkerTest, WithoutKeepTheAnswerNotificationMayExpire) {
  install();
  // keep false is passed through even for the answer kind, which still gets its three buttons.
  ASSERT_TRUE(send_reminder_banner(*runtime, *app, {"t", "b"}, std::string("event-3"), false));
  run_worker();
  ASSERT_EQ(shell.notifications().shown.size(), 1u);
  EXPECT_FALSE(shell.notifications().shown[0].keep);
  EXPECT_EQ(shell.notifications().shown[0].buttons.size(), 3u);
}

TEST_F(BannerWorkerTest, RecordsWhetherTheLastNotificationFailed) {
  install();
  // A failing server sets the flag after the worker's show; only a later successful show clears
  // it.
  shell.notifications().fail = true;
  ASSERT_TRUE(send_reminder_banner(*runtime, *app, {"t", "b"}, std::nullopt, false));
  run_worker();
  EXPECT_TRUE(runtime->notification_failed.load());

  // A close alone changes nothing; the next shown notification clears the flag.
  close_banner(*runtime);
  run_worker();
  EXPECT_TRUE(runtime->notification_failed.load());
  shell.notifications().fail = false;
  ASSERT_TRUE(send_reminder_banner(*runtime, *app, {"t", "b"}, std::nullopt, false));
  run_worker();
  EXPECT_FALSE(runtime->notification_failed.load());
}

TEST_F(BannerWorkerTest, WithoutTheDesktopFacilitiesEveryNotificationFails) {
  install();
  // Turning the desktop off after install makes the worker's show fail too.
  shell.with_desktop = false;
  ASSERT_TRUE(send_reminder_banner(*runtime, *app, {"t", "b"}, std::nullopt, false));
  run_worker();
  EXPECT_TRUE(runtime->notification_failed.load());
}

TEST_F(BannerWorkerTest, AClickOnAPlainNotificationBringsTheMainWindowForward) {
  install();
  // show_simple_toast shows at once, without the queue or worker: the notification is already in
  // shown after the call.
  ASSERT_TRUE(show_simple_toast(*runtime, *app, idle_banner_content()));
  ASSERT_EQ(shell.notifications().shown.size(), 1u);
  shell.log.clear();
  // A body click on a plain notification runs the same window sequence as an answer body click and
  // emits nothing.
  shell.notifications().shown[0].on_activated(std::nullopt);
  EXPECT_THAT(logged("main."), ElementsAre("main.show", "main.unminimize", "main.focus"));
  EXPECT_THAT(logged("emit"), IsEmpty());
}

TEST_F(BannerWorkerTest, ASimpleNotificationThatFailsAnswersTheWorkerText) {
  install();
  shell.notifications().fail = true;
  // Because the toast is shown directly, its failure comes back to the caller as the
  // worker-unavailable text.
  EXPECT_EQ(show_simple_toast(*runtime, *app, idle_banner_content()),
            fail(std::string(kNotificationWorkerUnavailableText)));
}

class StartupNudgeTest : public NotificationFixture {
protected:
  Snapshot snapshot(const std::function<void(Preferences&)>& change) {
    // The snapshot's preferences pass every check and it has no tasks; the change then breaks one
    // of them.
    Snapshot result;
    result.preferences.onboarding_done = true;
    result.preferences.notifications_enabled = true;
    change(result.preferences);
    return result;
  }
};

TEST_F(StartupNudgeTest, ShowsTheIdleNotificationWithoutClearingOthers) {
  install();
  startup_nudge(*app, snapshot([](Preferences&) {}));
  // The nudge shows straight away and, unlike the worker, closes no earlier notifications first.
  EXPECT_THAT(shell.log.entries(), ElementsAre("notify Vantoli | Rien en cours"));
  EXPECT_FALSE(runtime->notification_failed.load());
}

TEST_F(StartupNudgeTest, StaysQuietWhenTheUserShouldNotBeDisturbed) {
  install();
  struct Case {
    const char* why;
    std::function<void(Preferences&)> change;
  };
  // Each condition alone silences the nudge: onboarding not done, reminders or notifications off,
  // calm mode or calm theme, or hyperfocus ending after now. So do quiet hours from 11 to 13 at
  // the kNoon clock.
  for (const auto& c : std::vector<Case>{
           {"onboarding", [](Preferences& p) { p.onboarding_done = false; }},
           {"reminders off", [](Preferences& p) { p.reminders_enabled = false; }},
           {"notifications off", [](Preferences& p) { p.notifications_enabled = false; }},
           {"calm mode", [](Preferences& p) { p.calm_mode = true; }},
           {"calm theme", [](Preferences& p) { p.theme = "calm"; }},
           {"hyperfocus", [](Preferences& p) { p.hyperfocus_until = kNoon + 1; }},
           {"quiet hours",
            [](Preferences& p) {
              p.quiet_start = 11;
              p.quiet_end = 13;
            }},
       }) {
    startup_nudge(*app, snapshot(c.change));
    EXPECT_THAT(shell.log.entries(), IsEmpty()) << c.why;
  }

  Snapshot busy = snapshot([](Preferences&) {});
  // One task in progress is enough to skip the idle notification.
  busy.tasks.push_back(Task{});
  busy.tasks.back().status = TaskStatus::InProgress;
  startup_nudge(*app, busy);
  EXPECT_THAT(shell.log.entries(), IsEmpty());

  // Hyperfocus ending exactly now no longer holds it back.
  startup_nudge(*app, snapshot([](Preferences& p) { p.hyperfocus_until = kNoon; }));
  // The log was never cleared, so this count of 1 proves this is the first nudge shown in the
  // test.
  EXPECT_EQ(shell.log.count("notify Vantoli | Rien en cours"), 1u);
}

TEST_F(StartupNudgeTest, ADevelopmentBuildShowsNothing) {
  install(/*dev_build=*/true);
  // A dev build skips the nudge without setting notification_failed.
  startup_nudge(*app, snapshot([](Preferences&) {}));
  EXPECT_THAT(shell.log.entries(), IsEmpty());
  EXPECT_FALSE(runtime->notification_failed.load());
}

TEST_F(StartupNudgeTest, AFailedNudgeIsRecorded) {
  install();
  shell.notifications().fail = true;
  // A failed nudge sets the same flag the worker uses.
  startup_nudge(*app, snapshot([](Preferences&) {}));
  EXPECT_TRUE(runtime->notification_failed.load());
}

} // namespace
} // namespace vantoli::testing
