#pragma once

// Messages of the step, reminder-answer and hyperfocus operations.

#include <string_view>

namespace vantoli {

inline constexpr std::string_view kStepGone = "Cette étape n'existe plus. Actualisez la tâche.";
inline constexpr std::string_view kAcknowledgeDelay =
    "Choisissez un délai de 20, 40 ou 60 minutes.";
inline constexpr std::string_view kAcknowledgedTaskGone = "Cette tâche n'existe plus.";
inline constexpr std::string_view kHyperfocusDuration =
    "Choisissez une durée entre 0 et 1 440 minutes.";

} // namespace vantoli
