/*
 * Tests how an answer given from a reminder notification reaches the store and the desktop. The
 * answer can be a button action, a body click (no action) or a dismissal, whether passed to
 * handle_native_answer directly or made through the callbacks of a notification shown by
 * show_toast. The fixture creates a started task with one open reminder event. Each test then
 * reads the task status, the event's stored response, the emitted events and the commands queued
 * for the banner worker. Stale events, a poisoned store lock, and closes not made by the user are
 * checked to change nothing or to report an error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/answers.hpp"
#include "platform/native_answers.hpp"
#include "platform/notification_fixture.hpp"
#include "platform/notifications.hpp"
#include "records/json_writer.hpp"

namespace vantoli::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every test starts with the runtime installed, the fixture's default preferences saved, and an
// open stage_2 event. The log is then cleared, so only the answer's own entries are checked.
class NativeAnswerTest : public NotificationFixture {
protected:
  NativeAnswerTest() {
    install();
    set_preferences([](Preferences&) {});
    event_id = add_open_event("stage_2");
    shell.log.clear();
  }

  // Shows the answer notification for the event the way the worker does and hands back what
  // the notification server was given.
  shell::NotificationRequest shown_answer_toast() {
    EXPECT_TRUE(show_toast(*app, {"Vantoli — Rapport", std::string(kStageBody)}, event_id, true,
                           std::nullopt));
    EXPECT_FALSE(shell.notifications().shown.empty());
    // The request is copied out, so its callbacks can still be called after the log is cleared.
    auto request = shell.notifications().shown.back();
    shell.log.clear();
    return request;
  }

  std::string response() {
    // An event with no response reads as 'open' and a missing row as '?', so both differ from any
    // recorded answer.
    return text("SELECT coalesce(response, 'open') FROM reminder_events WHERE id = '" + event_id +
                "'")
        .value_or("?");
  }

  std::string event_id;
};

TEST_F(NativeAnswerTest, APauseIsAppliedThenAnnounced) {
  // The store change is applied and announced with vantoli:changed before the confirmation text is
  // emitted.
  handle_native_answer(*app, event_id, std::string("pause"));
  EXPECT_EQ(task_status(), "paused");
  EXPECT_THAT(logged("emit"),
              ElementsAre("emit vantoli:changed null",
                          "emit vantoli:native-answer \"Réponse enregistrée depuis la "
                          "notification : tâche mise en pause.\""));
  // The notification is withdrawn through the worker; the main window is not brought forward.
  auto commands = queued();
  // The withdrawal is a single CloseBanners command on the worker queue, not a direct call to the
  // notification server.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<CloseBanners>(commands[0]));
  EXPECT_FALSE(shell.log.contains("main.show"));
}

TEST_F(NativeAnswerTest, EachAnswerHasItsConfirmation) {
  struct Case {
    std::string answer;
    std::string label;
    std::string status;
  };
  // Each case starts from a fresh task and event, so the previous answer cannot make this event
  // stale. still_on and dismiss leave the task in progress, complete marks it done, and every
  // answer records a response.
  for (const auto& c : std::vector<Case>{
           {"still_on", "toujours dessus, prochain rappel dans 20 minutes", "in_progress"},
           {"complete", "tâche terminée", "done"},
           {"dismiss", "rappel fermé", "in_progress"},
       }) {
    exec("DELETE FROM tasks");
    event_id = add_open_event("stage_3");
    shell.log.clear();
    handle_native_answer(*app, event_id, c.answer);
    EXPECT_EQ(task_status(), c.status) << c.answer;
    EXPECT_NE(response(), "open") << c.answer;
    EXPECT_EQ(shell.log.count(
                  "emit vantoli:native-answer " +
                  json_string("Réponse enregistrée depuis la notification : " + c.label + ".")),
              1u)
        << c.answer;
  }
  // Any unknown action falls back to the dismissal label.
  EXPECT_EQ(answer_confirmation_label("anything"), "rappel fermé");
}

TEST_F(NativeAnswerTest, TheTrayGoesBackToIdleBetweenTheTwoEvents) {
  shell::TraySpec tray;
  tray.id = "vantoli-tray";
  // A tray is built so that the idle refresh shows up in the log between the change event and the
  // confirmation.
  ASSERT_TRUE(shell.tray().build(std::move(tray)));
  shell.log.clear();
  handle_native_answer(*app, event_id, std::string("complete"));
  std::vector<std::string> seen;
  for (auto& entry : shell.log.entries()) {
    if (entry.starts_with("emit") || entry.starts_with("tray.")) {
      seen.push_back(entry);
    }
  }
  EXPECT_THAT(seen,
              ElementsAre("emit vantoli:changed null", "tray.icon 32x32", "tray.tooltip Vantoli",
                          "emit vantoli:native-answer \"Réponse enregistrée depuis la "
                          "notification : tâche terminée.\""));
}

TEST_F(NativeAnswerTest, OnSuccessTheDesktopIsBroughtInLineUnderTheLock) {
  auto reminder = shell.add_window("reminder");
  handle_native_answer(*app, event_id, std::string("still_on"));
  // close_reminder_window asked the reminder window to close; sync applied the theme once.
  EXPECT_TRUE(shell.log.contains("reminder.close"));
  EXPECT_FALSE(app->state().poisoned());
  // still_on also raises the reminder-window generation once, and the store lock is left
  // unpoisoned.
  EXPECT_EQ(runtime->reminder_window_generation.load(), 1u);
}

TEST_F(NativeAnswerTest, AClickOnTheBodyOnlyBringsTheMainWindowForward) {
  // nullopt stands for a body click: the event stays open, nothing is emitted or queued, and only
  // the window sequence runs.
  handle_native_answer(*app, event_id, std::nullopt);
  EXPECT_EQ(response(), "open");
  EXPECT_THAT(logged("main."), ElementsAre("main.show", "main.unminimize", "main.focus"));
  EXPECT_THAT(logged("emit"), IsEmpty());
  EXPECT_THAT(queued(), IsEmpty());
}

TEST_F(NativeAnswerTest, AStaleDismissalIsDroppedSilently) {
  // Storing any response makes the event no longer open, so answers to it are stale.
  exec("UPDATE reminder_events SET response = 'interaction'");
  handle_native_answer(*app, event_id, std::string("dismiss"));
  // A stale dismissal leaves no log entry and queues no command.
  EXPECT_THAT(shell.log.entries(), IsEmpty());
  EXPECT_THAT(queued(), IsEmpty());
}

TEST_F(NativeAnswerTest, AStaleButtonAnswerShowsTheStoreText) {
  exec("UPDATE reminder_events SET response = 'interaction'");
  handle_native_answer(*app, event_id, std::string("pause"));
  // A stale button answer leaves the task unchanged, brings the window forward and emits the
  // stale-reminder text as a service error.
  EXPECT_EQ(task_status(), "in_progress");
  EXPECT_THAT(logged("main."), ElementsAre("main.show", "main.unminimize", "main.focus"));
  EXPECT_THAT(logged("emit"),
              ElementsAre("emit vantoli:service-error " + json_string(kStaleReminder)));
}

TEST_F(NativeAnswerTest, APoisonedStoreLockAsksForARestart) {
  (void)state->with_store([](Store&) -> int { throw 1; });
  ASSERT_TRUE(state->poisoned());
  handle_native_answer(*app, event_id, std::string("dismiss"));
  EXPECT_THAT(logged("emit"),
              ElementsAre("emit vantoli:service-error " +
                          json_string("Le service local doit être redémarré. Fermez puis "
                                      "relancez Vantoli.")));
  // Besides the restart message, the main window is brought forward.
  EXPECT_TRUE(shell.log.contains("main.show"));
}

TEST_F(NativeAnswerTest, AButtonAnswersOnceEvenWhenTheCloseFollows) {
  auto toast = shown_answer_toast();
  // After the click answers pause, the close that follows must not also count as a dismissal. So
  // changed is emitted once and no stale error appears.
  toast.on_activated(std::string("pause"));
  // The server reports the close that follows a click.
  toast.on_closed(shell::CloseReason::DismissedByUser);
  EXPECT_EQ(task_status(), "paused");
  EXPECT_EQ(shell.log.count("emit vantoli:changed null"), 1u);
  EXPECT_THAT(logged("emit vantoli:service-error"), IsEmpty());
}

TEST_F(NativeAnswerTest, TheCloseButtonOfACurrentNotificationDismissesTheReminder) {
  auto toast = shown_answer_toast();
  // A user close on its own, on a current notification, is a dismissal: a response is recorded and
  // the task stays in progress.
  toast.on_closed(shell::CloseReason::DismissedByUser);
  EXPECT_NE(response(), "open");
  EXPECT_EQ(task_status(), "in_progress");
  EXPECT_EQ(shell.log.count("emit vantoli:native-answer " +
                            json_string("Réponse enregistrée depuis la notification : rappel "
                                        "fermé.")),
            1u);
}

TEST_F(NativeAnswerTest, ClosesThatAreNotTheUsersAnswerNothing) {
  // Expiry, a close by the program and an undefined reason are all ignored, across three
  // separately shown notifications.
  for (auto reason : {shell::CloseReason::Expired, shell::CloseReason::ClosedByProgram,
                      shell::CloseReason::Undefined}) {
    auto toast = shown_answer_toast();
    toast.on_closed(reason);
  }
  EXPECT_EQ(response(), "open");
  EXPECT_THAT(shell.log.entries(), IsEmpty());
}

TEST_F(NativeAnswerTest, ANotificationReplacedSinceIsNoLongerAnswered) {
  auto toast = shown_answer_toast();
  // clear_toasts makes the earlier notification out of date, so its later user close records
  // nothing.
  clear_toasts(*app);
  toast.on_closed(shell::CloseReason::DismissedByUser);
  EXPECT_EQ(response(), "open");
  EXPECT_THAT(logged("emit"), IsEmpty());
}

TEST_F(NativeAnswerTest, ABodyClickMarksTheNotificationHandled) {
  auto toast = shown_answer_toast();
  // After a body click the following user close is ignored, so the event stays open and the window
  // is shown only once.
  toast.on_activated(std::nullopt);
  toast.on_closed(shell::CloseReason::DismissedByUser);
  EXPECT_EQ(response(), "open");
  EXPECT_THAT(logged("emit"), IsEmpty());
  EXPECT_EQ(shell.log.count("main.show"), 1u);

  // An empty action counts as a body click too.
  auto again = shown_answer_toast();
  again.on_activated(std::string());
  EXPECT_EQ(response(), "open");
  // The log was cleared when the second notification was shown, so this count of 1 is the empty
  // action's own show.
  EXPECT_EQ(shell.log.count("main.show"), 1u);
}

} // namespace
} // namespace vantoli::testing
