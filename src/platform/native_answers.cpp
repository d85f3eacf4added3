/*
 * Turns a click or a close on a reminder notification into an answer and applies it. Both handlers
 * of one notification share an AnswerToastState, whose handled flag and saved generation decide
 * whether a close counts as the answer "dismiss". handle_native_answer applies the answer inside
 * the store lock, withdraws the banner, closes the reminder window and syncs preferences there,
 * and only after the lock announces the change or the error to the windows.
 */
#include "platform/native_answers.hpp"

#include <utility>

#include "platform/main_window.hpp"
#include "platform/notifications.hpp"
#include "platform/tray.hpp"
#include "records/json_writer.hpp"
#include "state/events.hpp"

namespace vantoli {

std::atomic<std::uint64_t>& toast_generation() {
  static std::atomic<std::uint64_t> generation{0};
  return generation;
}

std::string_view answer_confirmation_label(std::string_view answer) {
  if (answer == kAnswerStillOn) {
    return "toujours dessus, prochain rappel dans 20 minutes";
  }
  if (answer == kAnswerPause) {
    return "tâche mise en pause";
  }
  if (answer == kAnswerComplete) {
    return "tâche terminée";
  }
  return "rappel fermé";
}

std::string answer_confirmation(std::string_view answer) {
  return std::string(kAnswerConfirmationPrefix) + std::string(answer_confirmation_label(answer)) +
         ".";
}

void on_simple_toast_activated(PlatformDesktop& app, const std::optional<std::string>&) {
  show_main(app, false);
}

void on_action_toast_activated(const AnswerToastState& state,
                               const std::optional<std::string>& action) {
  std::optional<std::string> answer;
  // An absent or empty action is a click on the body; it reaches handle_native_answer as no answer
  // and only brings the main window forward.
  if (action && !action->empty()) {
    answer = action;
  }
  // Set before handling, so a close event that arrives afterwards for the same notification finds
  // it answered and is not counted as a dismissal.
  state.handled->store(true);
  handle_native_answer(*state.app, state.reminder_id, answer);
}

void on_toast_dismissed(const AnswerToastState& state, shell::CloseReason reason) {
  if (reason != shell::CloseReason::DismissedByUser) {
    return;
  }
  // A generation moved on by clear_toasts means the program withdrew this notification itself.
  if (toast_generation().load() != state.generation) {
    return;
  }
  if (state.handled->load()) {
    return;
  }
  handle_native_answer(*state.app, state.reminder_id, std::string(kAnswerDismiss));
}

void handle_native_answer(PlatformDesktop& app, std::string_view reminder_id,
                          const std::optional<std::string>& answer) {
  if (!answer) {
    show_main(app, false);
    return;
  }
  using Outcome = std::expected<Snapshot, AnswerFailure>;
  auto locked = app.state().with_store([&](Store& store) -> Outcome {
    Millis now = app.now();
    auto outcome = store.answer_native_reminder(reminder_id, *answer, now);
    if (outcome) {
      // Still under the lock, like every other change.
      clear_reminder_banner(app);
      app.close_reminder_window();
      app.sync_preferences(outcome->preferences);
    }
    return outcome;
  });
  // When with_store yields no value, the answer is reported as a failure of kind other that
  // carries the restart text.
  Outcome outcome = locked ? std::move(*locked)
                           : std::unexpected(AnswerFailure{AnswerFailure::Kind::other,
                                                           std::string(kRestartChangeText)});
  if (outcome) {
    emit_event(app.shell(), kChangedEvent, std::string(kNullPayload));
    refresh_tray_idle(app);
    emit_event(app.shell(), kNativeAnswerEvent, json_string(answer_confirmation(*answer)));
    return;
  }
  // The user closed a reminder that was answered meanwhile: nothing to tell.
  if (*answer == kAnswerDismiss && outcome.error().kind == AnswerFailure::Kind::stale) {
    return;
  }
  show_main(app, false);
  emit_event(app.shell(), kServiceErrorEvent, json_string(outcome.error().message));
}

} // namespace vantoli
