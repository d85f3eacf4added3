#pragma once

// The rules a task's texts and due date must pass before they reach the database. Lengths
// count Unicode scalar values and trimming removes Unicode White_Space, so a limit means the
// same thing whatever script or encoding width the user types in.

#include <cstddef>
#include <string_view>

#include "records/records.hpp"
#include "records/result.hpp"

namespace vantoli {

inline constexpr std::string_view kTitleMessage =
    "Le titre doit contenir de 1 à 240 caractères, sans saut de ligne.";
inline constexpr std::string_view kNoteMessage =
    "La note doit contenir au maximum 10 000 caractères.";
inline constexpr std::string_view kStepCountMessage =
    "Une tâche peut contenir au maximum 100 étapes.";
inline constexpr std::string_view kDueDateMessage = "Choisissez une date limite valide.";

inline constexpr std::size_t kMaxTitleChars = 240;
inline constexpr std::size_t kMaxNoteChars = 10000;
inline constexpr std::size_t kMaxSteps = 100;

// 1 to 240 characters, well-formed, no control character (U+0000-U+001F, U+007F-U+009F).
Status validate_title(std::string_view title);

// Trims the title, the note and every step title in place, then checks them and the due
// date; the first failure is the answer.
Status validate_task_input(TaskInput& input);

} // namespace vantoli
