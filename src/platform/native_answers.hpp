#pragma once

// Answers given on a reminder notification: its buttons, a click on its body, and its close
// button. They arrive on the notification server's callback thread and are applied to the
// store under its lock, then announced to every window.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime.hpp"
#include "shell/api/desktop_facilities.hpp"

namespace vantoli {

inline constexpr std::string_view kAnswerStillOn = "still_on";
inline constexpr std::string_view kAnswerPause = "pause";
inline constexpr std::string_view kAnswerComplete = "complete";
inline constexpr std::string_view kAnswerDismiss = "dismiss";

inline constexpr std::string_view kButtonStillOn = "Toujours dessus";
inline constexpr std::string_view kButtonPause = "Pause";
inline constexpr std::string_view kButtonComplete = "Terminée";

inline constexpr std::string_view kAnswerConfirmationPrefix =
    "Réponse enregistrée depuis la notification : ";

// Moved on by every clear_toasts: a notification withdrawn by the program is no longer
// current, so a late close event of it is no answer.
std::atomic<std::uint64_t>& toast_generation();

// Shared by the activation and close handlers of one notification with answer buttons.
struct AnswerToastState {
  PlatformDesktop* app = nullptr;
  std::string reminder_id;
  std::shared_ptr<std::atomic<bool>> handled = std::make_shared<std::atomic<bool>>(false);
  // toast_generation when the notification was shown.
  std::uint64_t generation = 0;
};

// The words of the confirmation for an answer; "rappel fermé" for anything but the three
// buttons.
std::string_view answer_confirmation_label(std::string_view answer);
std::string answer_confirmation(std::string_view answer);

// A click on a plain notification: bring the main window forward.
void on_simple_toast_activated(PlatformDesktop& app, const std::optional<std::string>& action);
// A click on a button (its answer) or on the body (no answer).
void on_action_toast_activated(const AnswerToastState& state,
                               const std::optional<std::string>& action);
// Counts as the answer "dismiss" only when the user closed a notification that is still
// current and was not answered otherwise.
void on_toast_dismissed(const AnswerToastState& state, shell::CloseReason reason);

// No answer: the main window comes forward. An answer: applied to the store, then the
// desktop and every window are brought in line.
void handle_native_answer(PlatformDesktop& app, std::string_view reminder_id,
                          const std::optional<std::string>& answer);

} // namespace vantoli
